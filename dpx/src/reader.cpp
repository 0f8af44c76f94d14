/*
 * Loads a DPX header from an attached stream and decodes picture regions into a caller's buffer. A
 * stream must be attached and loadHeader must succeed before pixels or user data can be read. The
 * image and element calls end in decodeRegion, which checks the request and lets decodeSeen deal
 * with orientation; that calls back into decodeChecked for rectangles as stored, and these are
 * read raw or through a per-element Codec. Failures return false, or -1 from the element search,
 * and leave their reason in lastError_.
 */
#include "dpx/reader.h"

#include <new>

#include "dpx/checked_math.h"
#include "internal/codec.h"
#include "internal/element_read_stream.h"
#include "internal/endian_swap_task.h"
#include "internal/code_value.h"
#include "internal/data_start.h"
#include "internal/element_format.h"
#include "internal/global_thread_provider.h"
#include "internal/orientation.h"
#include "internal/stream_seek.h"
#include "dpx/stream.h"

namespace dpx {

namespace {

bool validType(SampleType type) {
    const int t = static_cast<int>(type);
    return t >= 0 && t <= 4;
}

bool validElement(int32_t element) { return element >= 0 && element < kMaxElements; }

}  // namespace

Reader::Reader()
    : inStream(nullptr), elementStream(nullptr), lastError_(ReadError::None), headerLoaded_(false) {
    // Codecs are made on first use, so null marks an element not yet decoded.
    for (Codec*& c : codecs) c = nullptr;
}

Reader::~Reader() { dropStreams(); }

// Returns false so that a caller can record the reason and leave in one statement.
bool Reader::fail(ReadError error) const {
    lastError_ = error;
    return false;
}

// Pointers are nulled after deletion because this runs on each attach and again in the destructor.
// inStream is not deleted: it stays the caller's and must outlive its use here.
void Reader::dropStreams() {
    for (Codec*& c : codecs) {
        delete c;
        c = nullptr;
    }
    delete elementStream;
    elementStream = nullptr;
}

// Clearing headerLoaded_ makes decoding fail with NoHeader until loadHeader runs on the new
// stream. A null stream just detaches the old one.
void Reader::attachStream(InStream* stream) {
    inStream = stream;
    headerLoaded_ = false;
    dropStreams();
    if (stream) elementStream = new ElementReadStream(stream);
}

bool Reader::loadHeader() {
    // Cleared first, so a failed reload also withdraws a header that was loaded earlier.
    headerLoaded_ = false;
    if (!inStream) return fail(ReadError::NoStream);
    // A file too short to hold a magic number reads as no DPX file.
    header.magic = 0;
    if (!header.readFrom(*inStream)) {
        // Only a short read leaves a valid magic behind.
        return fail(HeaderRecord::isDpxMagic(header.magic) ? shortReadReason(*inStream)
                                                           : ReadError::NotDpx);
    }
    headerLoaded_ = true;
    lastError_ = ReadError::None;
    return true;
}

bool Reader::headerReady() const {
    if (!inStream || !elementStream) return fail(ReadError::NoStream);
    if (!headerLoaded_) return fail(ReadError::NoHeader);
    return true;
}

// The lowest index wins when several elements carry the same descriptor.
int32_t Reader::findElement(uint8_t descriptor) const {
    for (int32_t e = 0; e < kMaxElements; ++e) {
        if (header.elements[e].descriptor == descriptor) {
            lastError_ = ReadError::None;
            return e;
        }
    }
    fail(ReadError::NoSuchElement);
    return -1;
}

bool Reader::canDecode(int32_t element, SampleType type) const {
    const ReadError refusal = decodeRefusal(header, element, type);
    if (refusal != ReadError::None) return fail(refusal);
    lastError_ = ReadError::None;
    return true;
}

// Region edges are inclusive: columns 0 to 99 and rows 0 to 49 with 3 components of 2 bytes need
// 100 * 50 * 3 * 2 = 30000 bytes. The caller's region is left as it was, and bytes is written only
// on success.
bool Reader::regionBufferSize(int32_t element, const Region& region, SampleType type,
                              uint64_t& bytes) const {
    if (!validElement(element)) return fail(ReadError::NoSuchElement);
    if (!validType(type)) return fail(ReadError::InvalidArgument);
    Region r = region;
    r.normalise();
    // Limits are those of the picture as seen, not of the stored raster. In a picture 1920 wide,
    // right may be 1919 but not 1920.
    if (r.left < 0 || r.top < 0 || static_cast<uint64_t>(r.right) >= header.imageWidth() ||
        static_cast<uint64_t>(r.bottom) >= header.imageHeight())
        return fail(ReadError::RegionOutsideImage);
    const uint64_t columns = static_cast<uint64_t>(r.right) - static_cast<uint64_t>(r.left) + 1;
    const uint64_t rows = static_cast<uint64_t>(r.bottom) - static_cast<uint64_t>(r.top) + 1;
    uint64_t samples, size;
    if (!checkedMul(columns, rows, samples) ||
        !checkedMul(samples, static_cast<uint64_t>(header.componentCount(element)), samples) ||
        !checkedMul(samples, static_cast<uint64_t>(HeaderRecord::sampleTypeSize(type)), size))
        return fail(ReadError::SizeTooLarge);
    bytes = size;
    lastError_ = ReadError::None;
    return true;
}

bool Reader::decodeRegion(void* buffer, SampleType type, Region& region, uint8_t descriptor) {
    useThreadProvider();
    // The caller's region is normalised in place, even when the call then fails.
    region.normalise();
    if (!headerReady()) return false;
    if (!buffer) return fail(ReadError::InvalidArgument);
    const int32_t element = findElement(descriptor);
    if (element < 0) return false;
    // Refusals come before anything is read.
    uint64_t bytes;
    // regionBufferSize is called for its bounds and overflow checks; the byte count is not used
    // further.
    if (!canDecode(element, type) || !regionBufferSize(element, region, type, bytes)) return false;
    // The picture as seen, from rectangles of the raster as stored.
    struct Stored : StoredDecoder {
        Reader& reader;
        int32_t element;
        SampleType type;
        Stored(Reader& r, int32_t e, SampleType t) : reader(r), element(e), type(t) {}
        // Runs once for a picture seen as stored, otherwise once per band. It turns the bool
        // result back into a ReadError so that decodeSeen can stop at the first failing band.
        ReadError decode(const Region& stored, void* out) const override {
            return reader.decodeChecked(element, out, type, stored) ? ReadError::None
                                                                    : reader.lastError_;
        }
    };
    try {
        const ReadError e =
            decodeSeen(header, element, type, region, buffer, Stored(*this, element, type));
        if (e != ReadError::None) return fail(e);
    } catch (const std::bad_alloc&) {
        // Running out of memory reaches the caller as an exception, not as false, with lastError_
        // set as well.
        lastError_ = ReadError::OutOfMemory;
        throw;
    }
    lastError_ = ReadError::None;
    return true;
}

// `element` decodes into `type` and `region` lies inside the raster as stored.
bool Reader::decodeChecked(int32_t element, void* buffer, SampleType type, const Region& region) {
    const ElementRecord& e = header.elements[element];
    // Samples stored as the requested type, over the full width, from lines
    // that lie back to back: whole rows in one read.
    if (storedAs(readStorage(e.bitDepth, e.packing), type) && region.left == 0 &&
        static_cast<uint64_t>(region.right) + 1 == header.pixelsPerLine) {
        ElementFormat format;
        if (!readFormat(header, element, *elementStream, format)) return fail(ReadError::SizeTooLarge);
        // Padded lines go to the codec even at full width, since a raw read would carry the gaps
        // into the buffer.
        if (format.padding == 0) return readWholeRows(element, buffer, type, region);
    }

    // Kept until dropStreams, so later bands and regions of this element reuse it.
    if (!codecs[element]) codecs[element] = new Codec();
    if (!codecs[element]->decode(header, *elementStream, element, region, buffer, type))
        return fail(codecs[element]->failure());
    return true;
}

// Full-width rows without padding, already in the requested type: one seek
// and one read of the whole region, then byte swapping in parallel chunks.
bool Reader::readWholeRows(int32_t element, void* buffer, SampleType type, const Region& region) {
    const ElementRecord& e = header.elements[element];
    const uint64_t components = static_cast<uint64_t>(header.componentCount(element));
    const uint64_t rows = static_cast<uint64_t>(region.bottom) - region.top + 1;
    uint64_t lineSamples, samples, bytes, position;
    if (!checkedMul(header.pixelsPerLine, components, lineSamples) ||
        !checkedMul(lineSamples, rows, samples))
        return fail(ReadError::SizeTooLarge);
    const uint64_t line = lineBytes(readStorage(e.bitDepth, e.packing), lineSamples);
    if (!checkedMul(line, rows, bytes) || bytes > SIZE_MAX) return fail(ReadError::SizeTooLarge);
    // With lines of 11520 bytes, a region whose top is 10 starts 115200 bytes past dataStart.
    if (!checkedMul(line, static_cast<uint64_t>(region.top), position) ||
        !checkedAdd(position, dataStart(header, element), position) || position > kMaxStreamPosition)
        return fail(ReadError::DataPastEndOfFile);
    if (!seekToPosition(*inStream, position)) return fail(ReadError::StreamFailed);
    // A short read returns before the swap, so the buffer may hold part of the rows in file byte
    // order.
    if (inStream->readRaw(buffer, static_cast<size_t>(bytes)) != bytes)
        return fail(shortReadReason(*inStream));
    // The count is in samples, not bytes. Swapping by the requested type works because
    // decodeChecked comes here only when the samples are stored as that type.
    if (header.requiresByteSwap()) swapImageBuffer(static_cast<int32_t>(type), buffer, samples);
    return true;
}

bool Reader::decodeImage(void* buffer, SampleType type, uint8_t descriptor) {
    if (!headerReady()) return false;
    // An empty image has no region; a side past 2^31 has none a Region holds.
    if (header.imageWidth() == 0 || header.imageHeight() == 0)
        return fail(ReadError::RegionOutsideImage);
    // A side of exactly 2^31 still fits, as its last index is 2147483647, the largest int32_t.
    if (header.imageWidth() > 0x80000000u || header.imageHeight() > 0x80000000u)
        return fail(ReadError::SizeTooLarge);
    Region region{0, 0, static_cast<int32_t>(header.imageWidth() - 1),
                  static_cast<int32_t>(header.imageHeight() - 1)};
    return decodeRegion(buffer, type, region, descriptor);
}

bool Reader::decodeElementRegion(int32_t element, void* buffer, Region& region) {
    if (!headerReady()) return false;
    const uint8_t undefined = codeValue(Descriptor::Undefined);
    // The index is checked before it is used on the elements array; an Undefined descriptor counts
    // as no element.
    if (!validElement(element) || header.elements[element].descriptor == undefined)
        return fail(ReadError::NoSuchElement);
    return decodeRegion(buffer, header.sampleTypeOf(element), region,
                        header.elements[element].descriptor);
}

bool Reader::decodeElementImage(int32_t element, void* buffer) {
    if (!headerReady()) return false;
    const uint8_t undefined = codeValue(Descriptor::Undefined);
    if (!validElement(element) || header.elements[element].descriptor == undefined)
        return fail(ReadError::NoSuchElement);
    // The sample type comes from the header, so the buffer must be sized for
    // sampleTypeOf(element).
    return decodeImage(buffer, header.sampleTypeOf(element), header.elements[element].descriptor);
}

bool Reader::loadUserData(void* buffer) {
    if (!headerReady()) return false;
    lastError_ = ReadError::None;
    // Having no user data is a success, and a null buffer is accepted then; otherwise the buffer
    // must hold header.userSize bytes.
    if (header.userSize == 0) return true;
    if (!buffer) return fail(ReadError::InvalidArgument);
    if (!inStream->seek(2048, FromStart)) return fail(ReadError::StreamFailed);
    if (inStream->readRaw(buffer, header.userSize) != header.userSize)
        return fail(shortReadReason(*inStream));
    return true;
}

}  // namespace dpx
