#include "internal/element_format.h"

#include "dpx/checked_math.h"
#include "dpx/code_lists.h"
#include "dpx/header_record.h"
#include "internal/code_value.h"
#include "internal/element_read_stream.h"

namespace dpx {

namespace {

// The storage of the depths whose layout does not depend on the packing.
Storage wholeUnitStorage(int bitDepth) {
    switch (bitDepth) {
    case 8: return Storage::Unit8;
    case 16: return Storage::Unit16;
    case 32: return Storage::Unit32;
    case 64: return Storage::Unit64;
    default: return Storage::None;
    }
}

// True when the element's data reach at least `bytes` bytes past its offset.
bool dataHolds(const HeaderRecord& header, int element, ElementReadStream& stream,
               uint64_t bytes) {
    const uint64_t start = header.elements[element].dataOffset;
    uint64_t needed;
    if (!checkedAdd(bytes, header.endOfImagePaddingBytes(element), needed)) return false;

    // The next element's data, when one follows, bounds this one.
    uint64_t limit = UINT64_MAX;
    const int used = header.elementCount();
    for (int e = 0; e < used; ++e) {
        if (e == element || header.elements[e].descriptor == codeValue(Descriptor::Undefined))
            continue;
        const uint64_t other = header.elements[e].dataOffset;
        if (other > start && other < limit) limit = other;
    }
    if (limit != UINT64_MAX) return limit - start >= needed;

    // Otherwise the end of the file: is the last byte there?
    if (needed == 0 || needed - 1 > 0xFFFFFFFFu) return false;
    unsigned char probe;
    return stream.fetchRaw(header, element, static_cast<uint32_t>(needed - 1), &probe, 1);
}

// Samples per line; false when the element index is outside 0 to 7.
bool lineSamples(const HeaderRecord& header, int element, uint64_t& samples) {
    if (element < 0 || element >= kMaxElements) return false;
    return checkedMul(header.imageWidth(), static_cast<uint64_t>(header.componentCount(element)),
                      samples);
}

}  // namespace

bool hasStorage(int bitDepth) { return writeStorage(bitDepth, 0) != Storage::None; }

Storage readStorage(int bitDepth, uint16_t packing) {
    const PackingCode code = static_cast<PackingCode>(packing);
    switch (bitDepth) {
    case 10:
        switch (code) {
        case PackingCode::Packed: return Storage::Packed10;
        case PackingCode::FilledMethodA: return Storage::Filled10A;
        case PackingCode::FilledMethodB: return Storage::Filled10B;
        default: return Storage::None;
        }
    case 12:
        switch (code) {
        case PackingCode::Packed: return Storage::Packed12;
        case PackingCode::FilledMethodB: return Storage::Filled12B;
        default: return Storage::Filled12A;
        }
    default: return wholeUnitStorage(bitDepth);
    }
}

Storage writeStorage(int bitDepth, uint16_t packing) {
    const PackingCode code = static_cast<PackingCode>(packing);
    switch (bitDepth) {
    case 10:
        switch (code) {
        case PackingCode::Packed: return Storage::Packed10;
        case PackingCode::FilledMethodA: return Storage::Filled10A;
        default: return Storage::Filled10B;
        }
    case 12:
        switch (code) {
        case PackingCode::Packed: return Storage::Packed12;
        case PackingCode::FilledMethodA: return Storage::Filled12A;
        default: return Storage::Filled12B;
        }
    default: return wholeUnitStorage(bitDepth);
    }
}

int unitBytes(Storage storage) {
    switch (storage) {
    case Storage::Unit8: return 1;
    case Storage::Unit16:
    case Storage::Filled12A:
    case Storage::Filled12B: return 2;
    case Storage::Unit64: return 8;
    default: return 4;
    }
}

bool oneSamplePerUnit(Storage storage) {
    switch (storage) {
    case Storage::Unit8:
    case Storage::Unit16:
    case Storage::Unit32:
    case Storage::Unit64:
    case Storage::Filled12A:
    case Storage::Filled12B: return true;
    default: return false;
    }
}

bool storedAs(Storage storage, SampleType type) {
    switch (storage) {
    case Storage::Unit8: return type == SampleType::UInt8;
    case Storage::Unit16: return type == SampleType::UInt16;
    case Storage::Unit32: return type == SampleType::Float32;
    case Storage::Unit64: return type == SampleType::Float64;
    default: return false;
    }
}

LineSpan lineSpan(Storage storage, uint64_t first, uint64_t count) {
    switch (storage) {
    case Storage::Packed10:
    case Storage::Packed12: {
        const uint64_t bits = storage == Storage::Packed10 ? 10 : 12;
        const uint64_t b0 = first * bits;
        return {4 * (b0 / 32), 4 * ceilDiv(count * bits + b0 % 32, 32)};
    }
    case Storage::Filled10A:
    case Storage::Filled10B: return {4 * (first / 3), 4 * ceilDiv(first % 3 + count, 3)};
    case Storage::None: return {0, 0};
    default: {
        const uint64_t unit = static_cast<uint64_t>(unitBytes(storage));
        return {first * unit, count * unit};
    }
    }
}

uint64_t lineBytes(Storage storage, uint64_t samples) { return lineSpan(storage, 0, samples).bytes; }

bool readFormat(const HeaderRecord& header, int element, ElementReadStream& stream,
                ElementFormat& format) {
    uint64_t samples;
    if (!lineSamples(header, element, samples)) return false;
    const ElementRecord& e = header.elements[element];
    const Storage storage = readStorage(e.bitDepth, e.packing);
    if (storage == Storage::None) return false;

    const uint64_t line = lineBytes(storage, samples);
    uint32_t padding = header.endOfLinePaddingBytes(element);
    const uint64_t height = header.imageHeight();
    if (padding == 0 && wordPadding(line) != 0 && oneSamplePerUnit(storage) && height > 1) {
        const uint64_t aligned = line + wordPadding(line);
        uint64_t span;
        if (checkedMul(aligned, height - 1, span) && checkedAdd(span, line, span) &&
            dataHolds(header, element, stream, span))
            padding = wordPadding(line);
    }

    format.storage = storage;
    format.samples = samples;
    format.lineBytes = line;
    format.padding = padding;
    format.stride = line + padding;
    return true;
}

bool writeFormat(const HeaderRecord& header, int element, ElementFormat& format) {
    uint64_t samples;
    if (!lineSamples(header, element, samples)) return false;
    const ElementRecord& e = header.elements[element];
    const Storage storage = writeStorage(e.bitDepth, e.packing);
    if (storage == Storage::None) return false;

    const uint64_t line = lineBytes(storage, samples);
    const uint32_t padding =
        fileLinePadding(e.bitDepth, line, header.endOfLinePaddingBytes(element));
    format.storage = storage;
    format.samples = samples;
    format.lineBytes = line;
    format.padding = padding;
    format.stride = line + padding;
    return true;
}

uint64_t encodedLineBytes(int bitDepth, uint16_t packing, uint64_t n) {
    return lineBytes(writeStorage(bitDepth, packing), n);
}

uint32_t fileLinePadding(int bitDepth, uint64_t lineBytes, uint32_t eol) {
    if (eol != 0 || writeStorage(bitDepth, 0) != Storage::Unit8) return eol;
    return wordPadding(lineBytes);
}

}  // namespace dpx
