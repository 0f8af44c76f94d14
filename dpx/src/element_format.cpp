#include "internal/element_format.h"

#include "dpx/checked_math.h"
#include "dpx/code_lists.h"
#include "dpx/header_record.h"
#include "internal/code_value.h"
#include "internal/data_start.h"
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

// The storage of an element in either direction.
Storage storageFor(int bitDepth, uint16_t packing, bool writing) {
    if (bitDepth != 10 && bitDepth != 12) return wholeUnitStorage(bitDepth);
    const bool ten = bitDepth == 10;
    switch (static_cast<PackingCode>(packing)) {
    case PackingCode::Packed: return ten ? Storage::Packed10 : Storage::Packed12;
    case PackingCode::FilledMethodA: return ten ? Storage::Filled10A : Storage::Filled12A;
    case PackingCode::FilledMethodB: return ten ? Storage::Filled10B : Storage::Filled12B;
    default:
        // A code outside the list: read as method A for 12-bit data, and not
        // at all for 10-bit data; never written, since no layout written
        // would read back as written.
        if (writing) return Storage::None;
        return ten ? Storage::None : Storage::Filled12A;
    }
}

// True when the element's data reach at least `bytes` bytes past its offset.
bool dataHolds(const HeaderRecord& header, int element, ElementReadStream& stream,
               uint64_t bytes) {
    const uint64_t start = dataStart(header, element);
    uint64_t needed;
    if (!checkedAdd(bytes, header.endOfImagePaddingBytes(element), needed)) return false;

    // The next element's data, when one follows, bounds this one: every used
    // record with a data position counts, also past numberOfElements.
    uint64_t limit = UINT64_MAX;
    for (int e = 0; e < kMaxElements; ++e) {
        if (e == element || header.elements[e].descriptor == codeValue(Descriptor::Undefined) ||
            !hasDataStart(header, e))
            continue;
        const uint64_t other = dataStart(header, e);
        if (other > start && other < limit) limit = other;
    }
    if (limit != UINT64_MAX) return limit - start >= needed;

    // Otherwise the end of the file: is the last byte there?
    if (needed == 0 || needed - 1 > 0xFFFFFFFFu) return false;
    unsigned char probe;
    return stream.fetchRaw(header, element, static_cast<uint32_t>(needed - 1), &probe, 1);
}

// The storage, samples and size of the element's lines in one direction, with
// no padding yet; false for an index outside 0 to 7 or an element without storage.
bool tightLines(const HeaderRecord& header, int element, bool writing, ElementFormat& format) {
    if (element < 0 || element >= kMaxElements) return false;
    const ElementRecord& e = header.elements[element];
    format.storage = storageFor(e.bitDepth, e.packing, writing);
    if (format.storage == Storage::None ||
        !checkedMul(header.pixelsPerLine, static_cast<uint64_t>(header.componentCount(element)),
                    format.samples))
        return false;
    format.lineBytes = lineBytes(format.storage, format.samples);
    format.padding = 0;
    format.stride = format.lineBytes;
    return true;
}

void setPadding(ElementFormat& format, uint32_t padding) {
    format.padding = padding;
    format.stride = format.lineBytes + padding;
}

}  // namespace

// Packing 0 stands for any code here: when writing, 10-bit and 12-bit data have a storage for each
// code, and the other depths ignore it.
bool hasStorage(int bitDepth) { return writeStorage(bitDepth, 0) != Storage::None; }

Storage readStorage(int bitDepth, uint16_t packing) { return storageFor(bitDepth, packing, false); }

Storage writeStorage(int bitDepth, uint16_t packing) { return storageFor(bitDepth, packing, true); }

// The default covers 32-bit units, packed data and filled 10-bit data, which are kept in 32-bit
// words, and also Storage::None, on which ElementReadStream::matchByteOrder relies for a bad
// index.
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

// The span is widened to whole units, so it can take in neighbouring samples at both ends. For
// filled 10-bit data, three samples to a word, first = 5 and count = 4 give offset 4 * (5 / 3) = 4
// and 4 * ceilDiv(2 + 4, 3) = 8 bytes: words 1 and 2, which hold samples 3 to 8.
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
    ElementFormat f;
    if (!tightLines(header, element, false, f)) return false;
    setPadding(f, header.endOfLinePaddingBytes(element));
    const uint32_t toWord = wordPadding(f.lineBytes);
    const uint64_t height = header.linesPerElement;
    // When the header gives no line padding but lines end inside a 32-bit word, padding is assumed
    // if the data have room for it. The last line's own padding is not asked for: 4 lines of 5
    // bytes with 3 to add need 8 * 3 + 5 = 29 bytes. A single line has no next line to misplace,
    // so it is left alone.
    if (f.padding == 0 && toWord != 0 && oneSamplePerUnit(f.storage) && height > 1) {
        uint64_t span;
        if (checkedMul(f.lineBytes + toWord, height - 1, span) &&
            checkedAdd(span, f.lineBytes, span) && dataHolds(header, element, stream, span))
            setPadding(f, toWord);
    }
    format = f;
    return true;
}

bool writeFormat(const HeaderRecord& header, int element, ElementFormat& format) {
    ElementFormat f;
    if (!tightLines(header, element, true, f)) return false;
    setPadding(f, fileLinePadding(header.elements[element].bitDepth, f.lineBytes,
                                  header.endOfLinePaddingBytes(element)));
    format = f;
    return true;
}

// n is a number of samples, not pixels, and the result leaves out line padding.
uint64_t encodedLineBytes(int bitDepth, uint16_t packing, uint64_t n) {
    return lineBytes(writeStorage(bitDepth, packing), n);
}

uint32_t fileLinePadding(int bitDepth, uint64_t lineBytes, uint32_t eol) {
    // Only 8-bit lines are filled up to a word, and only when the header gives no padding of its
    // own.
    if (eol != 0 || writeStorage(bitDepth, 0) != Storage::Unit8) return eol;
    return wordPadding(lineBytes);
}

}  // namespace dpx
