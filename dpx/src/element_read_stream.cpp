/*
 * Reads byte ranges of an element's data, addressed by an offset from where those data begin, and
 * can put them into the machine's byte order. The three fetch methods differ only in the flags
 * they give fetchWith: raw chooses readRaw over read, and correct turns on matchByteOrder. Each
 * fetch seeks first, so the calls may come in any order. failure_ keeps the latest error, since a
 * later successful fetch does not clear it.
 */
#include "internal/element_read_stream.h"

#include "internal/buffer_swap.h"
#include "internal/data_start.h"
#include "internal/stream_seek.h"
#include "dpx/checked_math.h"
#include "dpx/header_record.h"
#include "dpx/stream.h"
#include "internal/element_format.h"

namespace dpx {

ReadError shortReadReason(InStream& stream) {
    return stream.endOfFile() ? ReadError::DataPastEndOfFile : ReadError::StreamFailed;
}

ElementReadStream::ElementReadStream(InStream* stream) : inStream(stream) {}

ElementReadStream::~ElementReadStream() = default;

void ElementReadStream::restart() {}

bool ElementReadStream::seekTo(const HeaderRecord& header, int32_t element, uint32_t offset) {
    if (!inStream) {
        failure_ = ReadError::NoStream;
        return false;
    }
    const uint64_t base = dataStart(header, element);
    // The sum is never wrapped: a position past 2^32 - 1 fails.
    const uint64_t position = base + offset;
    if (position > kMaxStreamPosition) {
        failure_ = ReadError::DataPastEndOfFile;
        return false;
    }
    if (!seekToPosition(*inStream, position)) {
        failure_ = ReadError::StreamFailed;
        return false;
    }
    return true;
}

bool ElementReadStream::fetchWith(bool raw, bool correct, const HeaderRecord& header,
                                  int32_t element, uint32_t offset, void* buffer, size_t bytes) {
    if (!seekTo(header, element, offset)) return false;
    const size_t got = raw ? inStream->readRaw(buffer, bytes) : inStream->read(buffer, bytes);
    // A short read counts as a failure even though the buffer may hold its first bytes, which stay
    // uncorrected.
    if (got != bytes) {
        failure_ = shortReadReason(*inStream);
        return false;
    }
    if (correct) matchByteOrder(header, element, buffer, bytes);
    return true;
}

bool ElementReadStream::fetch(const HeaderRecord& header, int32_t element, uint32_t offset,
                              void* buffer, size_t bytes) {
    return fetchWith(false, true, header, element, offset, buffer, bytes);
}

bool ElementReadStream::fetchRaw(const HeaderRecord& header, int32_t element, uint32_t offset,
                                 void* buffer, size_t bytes) {
    return fetchWith(true, true, header, element, offset, buffer, bytes);
}

bool ElementReadStream::fetchAsStored(const HeaderRecord& header, int32_t element,
                                      uint32_t offset, void* buffer, size_t bytes) {
    return fetchWith(false, false, header, element, offset, buffer, bytes);
}

// Units are counted from the start of the buffer, so a range must begin on a unit boundary for the
// swap to match the data; lineSpan yields such ranges. Bytes after the last whole unit stay as
// they are: a 1-byte read of 32-bit words gives 1 / 4 = 0 units and no swap.
void ElementReadStream::matchByteOrder(const HeaderRecord& header, int32_t element, void* buffer,
                                       size_t bytes) {
    if (!header.requiresByteSwap()) return;
    // An element index outside 0 to 7 has no storage: 32-bit words.
    Storage storage = Storage::None;
    if (element >= 0 && element < kMaxElements)
        storage = readStorage(header.elements[element].bitDepth, header.elements[element].packing);
    switch (unitBytes(storage)) {
    case 1: return;
    case 2: swapUnits16(buffer, bytes / 2); return;
    case 8: swapUnits64(buffer, bytes / 8); return;
    default: swapUnits32(buffer, bytes / 4); return;
    }
}

}  // namespace dpx
