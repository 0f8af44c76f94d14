#include "dpx/reader.h"

#include "dpx/checked_math.h"
#include "internal/codec.h"
#include "internal/element_read_stream.h"
#include "internal/endian_swap_task.h"
#include "internal/code_value.h"
#include "internal/element_format.h"
#include "dpx/stream.h"

namespace dpx {

namespace {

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
    if (header.isRunLengthEncoded(element) || !hasStorage(e.bitDepth)) return false;

    // Regions reaching outside the image are refused before anything is read.
    if (region.left < 0 || region.top < 0 ||
        static_cast<uint64_t>(region.right) >= header.imageWidth() ||
        static_cast<uint64_t>(region.bottom) >= header.imageHeight())
        return false;

    // Samples stored as the requested type, over the full width, from lines
    // that lie back to back: whole rows in one read.
    if (storedAs(readStorage(e.bitDepth, e.packing), type) && region.left == 0 &&
        static_cast<uint64_t>(region.right) + 1 == header.imageWidth()) {
        ElementFormat format;
        if (!readFormat(header, element, *elementStream, format)) return false;
        if (format.padding == 0) return readWholeRows(element, buffer, type, region);
    }

    if (!codecs[element]) codecs[element] = new Codec();
    return codecs[element]->decode(header, *elementStream, element, region, buffer, type);
}

// Full-width rows without padding, already in the requested type: one seek
// and one read of the whole region, then byte swapping in parallel chunks.
bool Reader::readWholeRows(int32_t element, void* buffer, SampleType type, const Region& region) {
    const ElementRecord& e = header.elements[element];
    const uint64_t components = static_cast<uint64_t>(header.componentCount(element));
    const uint64_t rows = static_cast<uint64_t>(region.bottom) - region.top + 1;
    uint64_t lineSamples, samples, bytes, position;
    if (!checkedMul(header.imageWidth(), components, lineSamples) ||
        !checkedMul(lineSamples, rows, samples))
        return false;
    const uint64_t line = lineBytes(readStorage(e.bitDepth, e.packing), lineSamples);
    if (!checkedMul(line, rows, bytes) ||
        !checkedMul(line, static_cast<uint64_t>(region.top), position) ||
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
    if (descriptor == codeValue(Descriptor::Undefined)) return false;
    return decodeRegion(buffer, header.sampleTypeOf(element), region, descriptor);
}

bool Reader::decodeElementImage(int32_t element, void* buffer) {
    if (element < 0 || element >= kMaxElements) return false;
    const uint8_t descriptor = header.elements[element].descriptor;
    if (descriptor == codeValue(Descriptor::Undefined)) return false;
    return decodeImage(buffer, header.sampleTypeOf(element), descriptor);
}

bool Reader::loadUserData(void* buffer) {
    if (header.userSize == 0) return true;
    if (!inStream || !buffer) return false;
    if (!inStream->seek(2048, FromStart)) return false;
    return inStream->readRaw(buffer, header.userSize) == header.userSize;
}

}  // namespace dpx
