// How an element's samples lie in its data, for reading and writing alike:
// the storage a bit depth and packing code select, the size of a line and of
// any part of it, the padding between lines, and which caller sample types
// are the stored samples themselves.
#pragma once
#include "internal/guard.h"

#include <cstdint>

#include "dpx/sample_type.h"

namespace dpx {

struct HeaderRecord;
class ElementReadStream;

constexpr uint64_t ceilDiv(uint64_t a, uint64_t b) { return a / b + (a % b != 0); }

enum class Storage : uint8_t {
    None,       // no layout for this bit depth (or, when reading, this 10-bit packing)
    Unit8,      // one sample per byte
    Unit16,     // one sample per 16-bit unit
    Unit32,     // one R32 per 32-bit unit
    Unit64,     // one R64 per 64-bit unit
    Packed10,   // samples end to end in 32-bit words, least significant bit first
    Packed12,
    Filled10A,  // three samples to a 32-bit word, in bits 22-31, 12-21 and 2-11
    Filled10B,  // three samples to a 32-bit word, in bits 20-29, 10-19 and 0-9
    Filled12A,  // one sample to a 16-bit unit, in bits 4-15
    Filled12B,  // one sample to a 16-bit unit, in bits 0-11
};

// 8, 10, 12, 16, 32 or 64: the bit depths that have a storage.
bool hasStorage(int bitDepth);

// The storage an element is read as, and written as. The two differ only for
// packing codes outside the list: 10-bit ones are not read, 12-bit ones are
// read as method A; neither is written.
Storage readStorage(int bitDepth, uint16_t packing);
Storage writeStorage(int bitDepth, uint16_t packing);

// Bytes of the unit whose bytes the other byte order reverses: 1 (nothing to
// reverse), 2, 4 or 8. Data of no storage are taken as 32-bit words.
int unitBytes(Storage storage);

// One sample per storage unit: 8, 16, 32 and 64-bit and 12-bit filled data.
bool oneSamplePerUnit(Storage storage);

// The caller sample type whose bytes the stored samples are, as they are:
// 8-bit as UInt8, 16-bit as UInt16, R32 as Float32, R64 as Float64. These
// pairs alone can be read as whole rows and written as a whole element.
bool storedAs(Storage storage, SampleType type);

// 10-bit filled words: the unused low bits of method A (2) and B (0); in the
// words of one-component lines, the first sample takes the lowest position.
constexpr int filled10LowBits(Storage storage) { return storage == Storage::Filled10A ? 2 : 0; }
constexpr bool filled10Reversed(int components) { return components == 1; }

// The whole units of a line that hold samples first to first + count - 1.
struct LineSpan {
    uint64_t offset;  // bytes from the start of the line
    uint64_t bytes;
};
// `first` and `count` below 2^40, as every line's are; nothing for no storage.
LineSpan lineSpan(Storage storage, uint64_t first, uint64_t count);
uint64_t lineBytes(Storage storage, uint64_t samples);

// Zero bytes that end a line of `lineBytes` on a 32-bit word.
constexpr uint32_t wordPadding(uint64_t lineBytes) {
    return static_cast<uint32_t>((4 - lineBytes % 4) % 4);
}

// Where an element's lines lie in its data: linesPerElement lines of
// pixelsPerLine pixels, the raster as stored whatever the orientation.
struct ElementFormat {
    Storage storage;
    uint64_t samples;    // per line: pixelsPerLine x componentCount
    uint64_t lineBytes;  // bytes holding one line's samples
    uint32_t padding;    // bytes after each line
    uint64_t stride;     // lineBytes + padding: from one line to the next
};

// The element as the reader takes it; false for an element without storage.
// Lines of one sample per unit whose size is not a multiple of 4, declared
// without end-of-line padding, are taken as padded to whole 32-bit words when
// the element's data (up to the next data of any used record with a data
// position, or else the end of the file) holds them that way: other writers pad such lines without saying so. Tight
// lines are kept otherwise.
bool readFormat(const HeaderRecord& header, int element, ElementReadStream& stream,
                ElementFormat& format);

// The element as the writer lays it out; false for an element without storage.
// Its padding is fileLinePadding's.
bool writeFormat(const HeaderRecord& header, int element, ElementFormat& format);

// Bytes of one written line of n samples; 0 for a bit depth without storage.
uint64_t encodedLineBytes(int bitDepth, uint16_t packing, uint64_t n);

// Zero bytes that follow each written line of `lineBytes`: the declared
// end-of-line padding, or, when none is declared, what ends an 8-bit line on a
// 32-bit word, as other DPX writers and readers take such lines.
uint32_t fileLinePadding(int bitDepth, uint64_t lineBytes, uint32_t eol);

}  // namespace dpx
