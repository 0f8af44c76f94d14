// Reads the header and decodes regions of image elements from a DPX stream.
//
// Use: attach a stream, loadHeader, take the image size and the elements from
// `header`, ask canDecode and regionBufferSize, allocate, then decodeRegion as
// often as needed. After any false result lastError() says why.
//
// Ownership: the caller owns the stream and every buffer; the stream must
// outlive the reader (or be detached with attachStream(nullptr) first). The
// reader owns its codecs and element stream. It never opens or closes the
// stream; loadHeader rewinds it.
//
// Threads: one Reader, with its stream, must not be used from two threads at
// once, const queries included (they record lastError). Several readers on
// separate streams may decode at the same time. A decode reads the file in the
// calling thread and converts rows on OpenEXR's global IlmThread pool, which
// every reader of the process shares; the reader never sizes it. Size it with
// IlmThread::ThreadPool::globalThreadPool().setNumThreads(n); with 0 threads
// (the default) every row is converted in the calling thread. Every task of a
// decode has finished when the call returns or throws.
//
// Samples (see sample_type.h for every rule): no colour conversion and no
// reordering; components arrive in the file's order.
#pragma once

#include <cstdint>

#include "dpx/header_record.h"
#include "dpx/read_error.h"
#include "dpx/region.h"
#include "dpx/sample_type.h"

class InStream;

namespace dpx {

class Codec;
class ElementReadStream;

class Reader {
public:
    Reader();
    virtual ~Reader();

    // Uses `stream` (not owned; may be null) from now on and drops every codec
    // and the header loaded before. Call loadHeader again before decoding.
    void attachStream(InStream* stream);
    // Fills `header` from the attached stream (rewound first). After a false
    // result the header must not be used. Reasons: NoStream, NotDpx,
    // DataPastEndOfFile (a file shorter than 2048 bytes whose first 1664 are
    // not all there or whose image data do not begin inside it), StreamFailed.
    // Header fields at or past the start of the image data (ffmpeg's files
    // have it at 1664) hold their undefined values.
    // Until a loadHeader succeeds on the attached stream, every decode and
    // loadUserData fails with NoHeader (NoStream without a stream) and reads
    // nothing.
    bool loadHeader();

    // Decodes `region` of the lowest element whose descriptor is `descriptor`
    // into `buffer` as samples of `type`. The region is normalised in place
    // (see region.h). The buffer must hold regionBufferSize bytes: rows top to
    // bottom without gaps, each row's columns left to right, each column's
    // componentCount samples in file order.
    // Rows and columns are those of the picture as seen: the orientation code
    // is honoured (mirrored, flipped, transposed; see orientationMapping), 0,
    // 0xFFFF and codes outside the list being the raster as stored.
    // False, with nothing read and the buffer untouched, for an element that
    // cannot be decoded or a region outside the image; false after a failed
    // read, with the rows before it in place. Other orientations decode in
    // bands of up to 8 MB: of rows when mirrored or flipped (codes 1 to 3),
    // of columns when transposed (codes 4 to 7). After a failure the bands
    // before the failing one are in place and those after it untouched; the
    // failing band is untouched when transposed, and holds part of its stored
    // lines unturned when mirrored or flipped. Throws std::bad_alloc (reason
    // OutOfMemory) and the thread library's exceptions, after every queued
    // row has finished.
    bool decodeRegion(void* buffer, SampleType type, Region& region, uint8_t descriptor);
    // decodeRegion over the whole image.
    bool decodeImage(void* buffer, SampleType type, uint8_t descriptor);
    // The same for element `element` (0 to 7, descriptor not 0xFF) in its
    // natural sample type (HeaderRecord::sampleTypeOf); the element decoded is
    // the lowest one sharing its descriptor.
    bool decodeElementRegion(int32_t element, void* buffer, Region& region);
    bool decodeElementImage(int32_t element, void* buffer);

    // Reads the `userSize` bytes of user data that follow the header into
    // `buffer`, which must hold `header.userSize` bytes. True at once when
    // userSize is 0.
    bool loadUserData(void* buffer);

    // Questions about the loaded header; each reads nothing and records its
    // reason in lastError.

    // The lowest element index whose descriptor is `descriptor`, or -1: the
    // element decodeRegion decodes.
    int32_t findElement(uint8_t descriptor) const;

    // Whether element `element` can be decoded into `type`: index 0 to 7,
    // type 0 to 4, not run-length encoded, bit depth 8, 10, 12, 16, 32 or 64,
    // for 10 bits packing 0, 1 or 2, and data that start past the 1664-byte
    // generic header (element 0 with data offset 0 or undefined starts at
    // imageOffset). Judges the header only (an unused record has bit depth
    // 0xFF and is refused for it).
    bool canDecode(int32_t element, SampleType type) const;

    // Bytes that `region` (corners in either order, not changed) of element
    // `element` takes in `type`: columns x rows x componentCount x sample size,
    // in checked 64-bit arithmetic. False for an index outside 0 to 7, a type
    // outside 0 to 4, a region outside the image, or a size past 2^64 - 1.
    // Says nothing of whether the element decodes: that is canDecode.
    bool regionBufferSize(int32_t element, const Region& region, SampleType type,
                          uint64_t& bytes) const;

    // Why the last call of loadHeader, decode*, loadUserData, findElement,
    // canDecode or regionBufferSize failed; None when it succeeded.
    ReadError lastError() const { return lastError_; }

    HeaderRecord header;
    InStream* inStream;                 // not owned
    Codec* codecs[kMaxElements];        // owned, made on first use
    ElementReadStream* elementStream;   // owned

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

private:
    void dropStreams();
    bool decodeChecked(int32_t element, void* buffer, SampleType type, const Region& region);
    bool readWholeRows(int32_t element, void* buffer, SampleType type, const Region& region);
    bool fail(ReadError error) const;  // records `error`, returns false

    bool headerReady() const;  // a stream attached and its header loaded; else records why

    mutable ReadError lastError_;
    bool headerLoaded_;
};

}  // namespace dpx
