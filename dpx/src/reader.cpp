#include "dpx/reader.h"

#include "dpx/checked_math.h"
#include "internal/codec.h"
#include "internal/element_read_stream.h"
#include "internal/endian_swap_task.h"
#include "internal/global_thread_provider.h"
#include "internal/line_layout.h"
#include "dpx/stream.h"

namespace dpx {

namespace {

bool decodableDepth(uint8_t depth) {
    switch (depth) {
    case 8: case 10: case 12: case 16: case 32: case 64: return true;
    default: return false;
    }
}

// The pairs of depth and requested type that are read without conversion.
bool naturalPair(uint8_t depth, SampleType type) {
    return (depth == 8 && type == SampleType::UInt8) || (depth == 16 && type == SampleType::UInt16) ||
           (depth == 32 && type == SampleType::Float32) ||
           (depth == 64 && type == SampleType::Float64);
}

bool validType(SampleType type) {
    const int t = static_cast<int>(type);
    return t >= 0 && t <= 4;
}

}  // namespace

Reader::Reader() : inStream(nullptr), elementStream(nullptr) {
    for (Codec*& c : codecs) c = nullptr;
}

Reader::~Reader() { dropStreams(); }

void Reader::dropStreams() {
    for (Codec*& c : codecs) {
        delete c;
        c = nullptr;
    }
    delete elementStream;
    elementStream = nullptr;
}

void Reader::attachStream(InStream* stream) {
    inStream = stream;
    dropStreams();
    if (stream) elementStream = new ElementReadStream(stream);
}

bool Reader::loadHeader() {
    if (!inStream) return false;
    return header.readFrom(*inStream);
}

bool Reader::decodeRegion(void* buffer, SampleType type, Region& region, uint8_t descriptor) {
    useThreadProvider();
    region.normalise();
    if (!inStream || !elementStream || !buffer || !validType(type)) return false;

    int element = -1;
    for (int e = 0; e < kMaxElements; ++e) {
        if (header.elements[e].descriptor == descriptor) {
            element = e;
            break;
        }
    }
    if (element < 0) return false;
    const ElementRecord& e = header.elements[element];
    if (header.isRunLengthEncoded(element) || !decodableDepth(e.bitDepth)) return false;

    // Regions reaching outside the image are refused before anything is read.
    if (region.left < 0 || region.top < 0 ||
        static_cast<uint64_t>(region.right) >= header.imageWidth() ||
        static_cast<uint64_t>(region.bottom) >= header.imageHeight())
        return false;

    if (naturalPair(e.bitDepth, type) && region.left == 0 &&
        static_cast<uint64_t>(region.right) + 1 == header.imageWidth()) {
        LineLayout layout;
        if (!elementLineLayout(header, element, *elementStream, layout)) return false;
        if (layout.stride == layout.lineBytes)
            return readWholeRows(element, buffer, type, region);
    }

    if (!codecs[element]) codecs[element] = new Codec();
    return codecs[element]->decode(header, *elementStream, element, region, buffer, type);
}

// Full-width rows without padding, already in the requested type: one seek
// and one read of the whole region, then byte swapping in parallel chunks.
bool Reader::readWholeRows(int32_t element, void* buffer, SampleType type, const Region& region) {
    const ElementRecord& e = header.elements[element];
    const uint64_t sampleBytes = e.bitDepth / 8;
    const uint64_t components = static_cast<uint64_t>(header.componentCount(element));
    const uint64_t rows = static_cast<uint64_t>(region.bottom) - region.top + 1;
    uint64_t lineSamples, samples, bytes, position;
    if (!checkedMul(header.imageWidth(), components, lineSamples) ||
        !checkedMul(lineSamples, rows, samples) || !checkedMul(samples, sampleBytes, bytes) ||
        !checkedMul(lineSamples * sampleBytes, static_cast<uint64_t>(region.top), position) ||
        !checkedAdd(position, e.dataOffset, position))
        return false;
    if (position > kMaxStreamPosition || bytes > SIZE_MAX) return false;
    if (!inStream->seek(static_cast<int32_t>(position), FromStart)) return false;
    if (inStream->readRaw(buffer, static_cast<size_t>(bytes)) != bytes) return false;
    if (header.requiresByteSwap()) swapImageBuffer(static_cast<int32_t>(type), buffer, samples);
    return true;
}

bool Reader::decodeImage(void* buffer, SampleType type, uint8_t descriptor) {
    Region region{0, 0, static_cast<int32_t>(header.imageWidth() - 1),
                  static_cast<int32_t>(header.imageHeight() - 1)};
    if (header.imageWidth() == 0 || header.imageHeight() == 0 ||
        header.imageWidth() > 0x80000000u || header.imageHeight() > 0x80000000u)
        return false;
    return decodeRegion(buffer, type, region, descriptor);
}

bool Reader::decodeElementRegion(int32_t element, void* buffer, Region& region) {
    if (element < 0 || element >= kMaxElements) return false;
    const uint8_t descriptor = header.elements[element].descriptor;
    if (descriptor == 0xFF) return false;
    return decodeRegion(buffer, header.sampleTypeOf(element), region, descriptor);
}

bool Reader::decodeElementImage(int32_t element, void* buffer) {
    if (element < 0 || element >= kMaxElements) return false;
    const uint8_t descriptor = header.elements[element].descriptor;
    if (descriptor == 0xFF) return false;
    return decodeImage(buffer, header.sampleTypeOf(element), descriptor);
}

bool Reader::loadUserData(void* buffer) {
    if (header.userSize == 0) return true;
    if (!inStream || !buffer) return false;
    if (!inStream->seek(2048, FromStart)) return false;
    return inStream->readRaw(buffer, header.userSize) == header.userSize;
}

}  // namespace dpx
