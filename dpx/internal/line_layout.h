// Where an element's lines lie in its data: bytes per line and line stride.
#pragma once
#if !defined(KESTRIX_DPX_INTERNAL)
#error "internal header of the DPX library: include the headers in dpx/include instead"
#endif

#include <cstdint>

namespace dpx {

struct HeaderRecord;
class ElementReadStream;

struct LineLayout {
    uint64_t samples;    // samples per line: imageWidth x componentCount
    uint64_t lineBytes;  // bytes holding one line's samples
    uint64_t stride;     // bytes from the start of one line to the next
};

// True for depths whose samples are whole bytes, and for 12-bit filled units.
bool isByteAligned(const HeaderRecord& header, int element);

// Fills `layout` for a decodable element (depth 8, 10, 12, 16, 32, 64). False
// for any other depth or a size that does not fit in 64 bits.
//
// Lines of byte-aligned samples whose size is not a multiple of 4, declared
// without end-of-line padding, are taken as padded to whole 32-bit words when
// the element's data (up to the next element's data, or the end of the file)
// holds them that way: other writers pad such lines without saying so. Tight
// lines are kept otherwise.
bool elementLineLayout(const HeaderRecord& header, int element, ElementReadStream& stream,
                       LineLayout& layout);

}  // namespace dpx
