// Decoding helpers shared by the reader suites.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dpx/reader.h"
#include "tests/support/dpx_fixture.h"

namespace kestrix::test::fixture {

inline size_t typeSize(dpx::SampleType t) { return dpx::HeaderRecord::sampleTypeSize(t); }

// Decodes `region` of element 0 from `bytes`; empty on failure.
inline std::vector<uint8_t> decode(const std::vector<uint8_t>& bytes, dpx::SampleType type,
                                   dpx::Region region, bool* ok = nullptr) {
    MemoryInStream stream(bytes);
    dpx::Reader reader;
    reader.attachStream(&stream);
    // Returning here leaves *ok as it was, so callers preset it to the value that fails their
    // check.
    if (!reader.loadHeader()) return {};
    // The corners may still be swapped at this point, hence the absolute differences. Both ends
    // are included: {10, 5, 2, 1} is 9 columns by 5 rows.
    const size_t n = (static_cast<size_t>(region.right > region.left ? region.right - region.left
                                                                       : region.left - region.right) + 1) *
                     (static_cast<size_t>(region.bottom > region.top ? region.bottom - region.top
                                                                       : region.top - region.bottom) + 1) *
                     reader.header.componentCount(0) * typeSize(type);
    // Filled with 0xCD so that samples the decode skips do not pass for zeros.
    std::vector<uint8_t> out(n, 0xCD);
    // Elements are chosen by descriptor and the lowest match wins, so element 0's own descriptor
    // selects element 0.
    const bool done = reader.decodeRegion(out.data(), type, region, reader.header.elements[0].descriptor);
    if (ok) *ok = done;
    if (!done) return {};
    return out;
}

// Corners are inclusive, so a 5 by 4 layout gives {0, 0, 4, 3}.
inline dpx::Region whole(const Layout& l) {
    return {0, 0, static_cast<int32_t>(l.width) - 1, static_cast<int32_t>(l.height) - 1};
}

// What the reader must give for one stored integer sample in each type.
inline void expectedSample(uint8_t depth, uint64_t v, dpx::SampleType type, uint8_t* out) {
    // Multiplying by 257 repeats the byte: 0xAB becomes 0xABAB. Other depths are widened to 16
    // bits by the fixture.
    const uint32_t u = depth == 8 ? static_cast<uint32_t>(v) * 257 : widen16(depth, v);
    switch (type) {
    case dpx::SampleType::UInt8: {
        const uint8_t b = depth == 8 ? static_cast<uint8_t>(v) : static_cast<uint8_t>(u >> 8);
        *out = b;
        break;
    }
    case dpx::SampleType::UInt16: {
        const uint16_t h = static_cast<uint16_t>(u);
        std::memcpy(out, &h, 2);
        break;
    }
    case dpx::SampleType::UInt32: {
        // Both factors repeat the pattern across 32 bits: 0xAB gives 0xABABABAB and 0x1234 gives
        // 0x12341234.
        const uint32_t w = depth == 8 ? static_cast<uint32_t>(v) * 16843009u : u * 65537u;
        std::memcpy(out, &w, 4);
        break;
    }
    case dpx::SampleType::Float32: {
        // Floats are not scaled to 0-1. An 8-bit sample keeps its stored value, 171.0 for 0xAB,
        // while deeper ones take the widened 16-bit value.
        const float f = depth == 8 ? static_cast<float>(v) : static_cast<float>(u);
        std::memcpy(out, &f, 4);
        break;
    }
    case dpx::SampleType::Float64: {
        const double d = depth == 8 ? static_cast<double>(v) : static_cast<double>(u);
        std::memcpy(out, &d, 8);
        break;
    }
    }
}

// The expected decode of `region` (normalised) from the samples a fixture holds.
inline std::vector<uint8_t> expected(const Layout& l, const std::vector<uint64_t>& samples,
                                     dpx::SampleType type, dpx::Region r) {
    const int c = components(l);
    const size_t size = typeSize(type);
    std::vector<uint8_t> out;
    for (int32_t y = r.top; y <= r.bottom; ++y)
        for (int32_t x = r.left; x <= r.right; ++x)
            for (int k = 0; k < c; ++k) {
                // Room for the widest type; only the first size bytes are appended.
                uint8_t sample[8];
                // samples holds the full image without padding. At width 5 with three components,
                // column 2 of row 1 starts at (5 + 2) x 3 = 21.
                expectedSample(l.bitDepth, samples[(static_cast<size_t>(y) * l.width + x) * c + k], type,
                               sample);
                out.insert(out.end(), sample, sample + size);
            }
    return out;
}

}  // namespace kestrix::test::fixture

namespace kestrix::test::fixture {

// A decode whose read of line 5 of 10 fails: false, rows 0-4 decoded, rows
// 5-9 of the buffer as they were.
inline void expectFailureAtRow5(const Layout& layout, dpx::SampleType type) {
    // The tenths and row numbers below assume ten lines. Callers also pass a type that needs
    // conversion, since an unconverted full-width decode may fetch all rows in one read.
    ASSERT_EQ(layout.height, 10u);
    const auto samples = randomSamples(layout, 5);
    const auto data = elementData(layout, samples);
    MemoryInStream stream(file(header(layout, data.size()), data));
    // Dividing by ten is exact only while all lines have one length and nothing follows the last.
    stream.failFrom = 2048 + data.size() / 10 * 5;  // start of line 5
    dpx::Reader reader;
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    const size_t row = static_cast<size_t>(layout.width) * components(layout) * typeSize(type);
    std::vector<uint8_t> out(row * 10, 0xCD);
    dpx::Region r = whole(layout);
    EXPECT_FALSE(reader.decodeRegion(out.data(), type, r, layout.descriptor));
    const auto want = expected(layout, samples, type, {0, 0, static_cast<int32_t>(layout.width) - 1, 4});
    // Covers the five rows in want; the next check takes the rest.
    EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + row * 5, out.end()), std::vector<uint8_t>(row * 5, 0xCD));
}

}  // namespace kestrix::test::fixture
