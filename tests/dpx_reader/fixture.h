// DPX files for reader tests, laid out by hand: a header and the element's
// samples packed as each depth and packing stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "dpx/stream.h"
#include "tests/support/memory_streams.h"

namespace fixture {

struct Layout {
    uint8_t descriptor = 50;  // RGB
    uint8_t bitDepth = 8;
    uint16_t packing = 0;
    uint16_t encoding = 0;
    uint32_t width = 1;
    uint32_t height = 1;
    uint32_t endOfLinePadding = 0;  // declared and written after each line
    bool bigEndian = false;
    bool wordAlignLines = false;  // pad lines to 4 bytes without declaring it
    bool rawUnits = false;        // 12-bit filled: samples are whole 16-bit units
};

int components(const Layout& layout);

// Element data in file byte order. `samples` holds width x height x components
// values in file order: integers at the element's depth, or float / double bit
// patterns for 32 and 64 bits.
std::vector<uint8_t> elementData(const Layout& layout, const std::vector<uint64_t>& samples);

// A header in machine order describing one element whose data start at 2048.
dpx::HeaderRecord header(const Layout& layout, size_t dataBytes);

// Header (in file byte order) followed by `data`.
std::vector<uint8_t> file(const dpx::HeaderRecord& header, const std::vector<uint8_t>& data);
std::vector<uint8_t> file(const Layout& layout, const std::vector<uint64_t>& samples);

// Reproducible samples in range for the layout's depth (integers only).
std::vector<uint64_t> randomSamples(const Layout& layout, uint32_t seed);

// A sample widened to 16 bits as the reader widens it.
uint32_t widen16(uint8_t bitDepth, uint64_t sample);

// In-memory stream with read counters and a read failure position.
using kestrix_test::MemoryInStream;

}  // namespace fixture
