/*
 * Works out how many samples and bytes a stored line of an element has, and how far apart its
 * lines start. The sizes follow from bit depth, packing and picture size. Where the header
 * declares no line padding but a line does not end on a 4-byte boundary, the space up to the next
 * element, or else the stream itself, is tested to see whether padded lines would fit, and the
 * wider stride is then used.
 */
#include "internal/line_layout.h"

#include "dpx/checked_math.h"
#include "internal/element_read_stream.h"
#include "dpx/header_record.h"

namespace dpx {

namespace {

// Rounds up without forming a + b - 1, which could overflow.
uint64_t ceilDiv(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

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
        if (e == element || header.elements[e].descriptor == 0xFF) continue;
        const uint64_t other = header.elements[e].dataOffset;
        // Data starting at or before this element's offset set no bound; keeping other > start
        // also keeps limit - start from wrapping below.
        if (other > start && other < limit) limit = other;
    }
    if (limit != UINT64_MAX) return limit - start >= needed;

    // Otherwise the end of the file: is the last byte there?
    if (needed == 0 || needed - 1 > 0xFFFFFFFFu) return false;
    unsigned char probe;
    return stream.fetchRaw(header, element, static_cast<uint32_t>(needed - 1), &probe, 1);
}

}  // namespace

bool isByteAligned(const HeaderRecord& header, int element) {
    const ElementRecord& e = header.elements[element];
    switch (e.bitDepth) {
    case 8: case 16: case 32: case 64: return true;
    // With non-zero packing each 12-bit sample fills 2 bytes of its own.
    case 12: return e.packing != 0;
    default: return false;
    }
}

bool elementLineLayout(const HeaderRecord& header, int element, ElementReadStream& stream,
                       LineLayout& layout) {
    if (element < 0 || element >= kMaxElements) return false;
    const ElementRecord& e = header.elements[element];
    uint64_t samples;
    if (!checkedMul(header.imageWidth(), static_cast<uint64_t>(header.componentCount(element)),
                    samples))
        return false;

    uint64_t lineBytes;
    switch (e.bitDepth) {
    case 8: case 16: case 32: case 64:
        if (!checkedMul(samples, e.bitDepth / 8, lineBytes)) return false;
        break;
    case 10: case 12:
        if (e.bitDepth == 12 && e.packing != 0) {
            lineBytes = samples * 2;  // samples < 2^35
        } else if (e.packing == 0) {
            // Packed samples run on across 32-bit words and just the line's end is rounded up: 5
            // samples of 10 bits are 50 bits, so 2 words or 8 bytes.
            lineBytes = 4 * ceilDiv(samples * e.bitDepth, 32);
        } else {
            // Filled 10-bit data hold three samples per word, so 7 samples take 3 words or 12
            // bytes.
            lineBytes = 4 * ceilDiv(samples, 3);
        }
        break;
    default:
        return false;
    }

    uint64_t stride = lineBytes + header.endOfLinePaddingBytes(element);
    const bool declaredTight = e.endOfLinePadding == 0 || e.endOfLinePadding == 0xFFFFFFFF;
    const uint64_t height = header.imageHeight();
    // A single line has no next line, so its stride needs no test.
    if (declaredTight && lineBytes % 4 != 0 && isByteAligned(header, element) && height > 1) {
        const uint64_t aligned = lineBytes + (4 - lineBytes % 4);
        uint64_t span;
        // The last line is counted without its padding: 15-byte lines, 10 of them, need 16 * 9 +
        // 15 = 159 bytes.
        if (checkedMul(aligned, height - 1, span) && checkedAdd(span, lineBytes, span) &&
            dataHolds(header, element, stream, span))
            stride = aligned;
    }

    // Written after the last failure exit, so a false result leaves the caller's layout untouched.
    layout.samples = samples;
    layout.lineBytes = lineBytes;
    layout.stride = stride;
    return true;
}

}  // namespace dpx
