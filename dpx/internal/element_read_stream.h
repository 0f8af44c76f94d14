// Reads byte ranges of an element's data and brings them into machine order.
#pragma once
#include "internal/guard.h"

#include <cstddef>
#include <cstdint>

#include "dpx/read_error.h"

class InStream;

namespace dpx {

struct HeaderRecord;

// Why a read of `stream` delivered fewer bytes than asked: the end of the file,
// or a stream that stopped before it.
ReadError shortReadReason(InStream& stream);

class ElementReadStream {
public:
    explicit ElementReadStream(InStream* stream);
    virtual ~ElementReadStream();
    virtual void restart();

    // Reads `bytes` at `offset` into the element's data and corrects their byte
    // order. False for a position the stream cannot reach or a short read.
    virtual bool fetch(const HeaderRecord& header, int32_t element, uint32_t offset,
                       void* buffer, size_t bytes);
    // The same through the stream's readRaw.
    virtual bool fetchRaw(const HeaderRecord& header, int32_t element, uint32_t offset,
                          void* buffer, size_t bytes);

    // The same, leaving the bytes in the file's order: the row decoders
    // correct them in their tasks, off the reading thread.
    bool fetchAsStored(const HeaderRecord& header, int32_t element, uint32_t offset, void* buffer,
                       size_t bytes);

    // Reverses the units of the element's samples when the file's byte order
    // differs from the machine's.
    static void matchByteOrder(const HeaderRecord& header, int32_t element, void* buffer,
                               size_t bytes);

    // Why the last failed fetch failed; None when none has failed since
    // clearFailure.
    ReadError failure() const { return failure_; }
    void clearFailure() { failure_ = ReadError::None; }

    ElementReadStream(const ElementReadStream&) = delete;
    ElementReadStream& operator=(const ElementReadStream&) = delete;

private:
    bool seekTo(const HeaderRecord& header, int32_t element, uint32_t offset);
    bool fetchWith(bool raw, bool correct, const HeaderRecord& header, int32_t element,
                   uint32_t offset, void* buffer, size_t bytes);

    InStream* inStream;  // not owned
    ReadError failure_ = ReadError::None;
};

}  // namespace dpx
