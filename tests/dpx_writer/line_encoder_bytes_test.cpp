// Exact bytes the line encoders produce for known samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "dpx/code_lists.h"
#include "dpx/reader.h"
#include "tests/dpx_writer/sample_buffer.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/saturation_cases.h"

namespace {

using dpx::SampleType;
namespace fixture = kestrix::test::fixture;
using fixture::Layout;
using kestrix::test::MemoryOutStream;

struct BytesCase {
    const char* name;
    uint8_t bitDepth;
    uint16_t packing;
    uint8_t descriptor;
    SampleType type;
    std::vector<double> samples;  // one line
    bool bigEndian;
    std::vector<uint8_t> expected;
};

std::vector<uint8_t> encodeLine(const BytesCase& c) {
    MemoryOutStream out;
    dpx::Writer w;
    const uint32_t width = static_cast<uint32_t>(c.samples.size() / dpx::descriptorComponentCount(c.descriptor));
    Layout setup = fixture::sized(width, 1, c.bigEndian);
    setup.descriptor = c.descriptor;
    setup.bitDepth = c.bitDepth;
    setup.packing = c.packing;
    fixture::startFile(w, out, setup);
    EXPECT_TRUE(w.writeHeader());
    const std::vector<uint8_t> data = kestrix::test::samplesOf(c.type, c.samples);
    EXPECT_TRUE(w.writeElement(0, data.data(), c.type));
    EXPECT_TRUE(w.finish());
    EXPECT_EQ(out.bytes.size(), w.header.fileSize);
    return out.afterHeader();
}

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class LineBytes : public testing::TestWithParam<BytesCase> {};

TEST_P(LineBytes, Exact) { EXPECT_EQ(GetParam().expected, encodeLine(GetParam())); }

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const BytesCase kCases[] = {
    // 10-bit packed: 1023, 0, 1023 is the word 0x3FF003FF.
    {"p10_le", 10, 0, 50, SampleType::UInt16, {0xFFC0, 0, 0xFFC0}, false, {0xFF, 0x03, 0xF0, 0x3F}},
    {"p10_be", 10, 0, 50, SampleType::UInt16, {0xFFC0, 0, 0xFFC0}, true, {0x3F, 0xF0, 0x03, 0xFF}},
    // Four 1023s: the second word holds bits 0-7 of the fourth.
    {"p10_four", 10, 0, 51, SampleType::UInt16, {0xFFC0, 0xFFC0, 0xFFC0, 0xFFC0}, false,
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0}},
    // 0x3FF, 0x001, 0x200: word 0x200007FF.
    {"p10_mixed", 10, 0, 50, SampleType::UInt16, {0xFFC0, 0x0040, 0x8000}, false, {0xFF, 0x07, 0x00, 0x20}},
    // 10-bit filled: method A 1, 2, 3 is 0x0040200C; method B 0x00100803.
    {"a10", 10, 1, 50, SampleType::UInt16, {1 << 6, 2 << 6, 3 << 6}, false, {0x0C, 0x20, 0x40, 0x00}},
    {"a10_be", 10, 1, 50, SampleType::UInt16, {1 << 6, 2 << 6, 3 << 6}, true, {0x00, 0x40, 0x20, 0x0C}},
    {"b10", 10, 2, 50, SampleType::UInt16, {1 << 6, 2 << 6, 3 << 6}, false, {0x03, 0x08, 0x10, 0x00}},
    // Four samples take two words; the fourth sits alone in the top position.
    {"a10_four", 10, 1, 51, SampleType::UInt16, {1 << 6, 2 << 6, 3 << 6, 4 << 6}, false,
     {0x0C, 0x20, 0x40, 0x00, 0x00, 0x00, 0x00, 0x01}},
    // One component: the first sample of a word in the lowest position, as readers take it.
    // 0x200, 0x001, 0x3FF -> method A 0xFFC01800, method B 0x3FF00600.
    {"a10_luma", 10, 1, 6, SampleType::UInt16, {0x8000, 0x0040, 0xFFC0}, false, {0x00, 0x18, 0xC0, 0xFF}},
    {"b10_luma", 10, 2, 6, SampleType::UInt16, {0x8000, 0x0040, 0xFFC0}, false, {0x00, 0x06, 0xF0, 0x3F}},
    {"a10_luma_tail", 10, 1, 6, SampleType::UInt16, {0x8000, 0x0040, 0xFFC0, 0x0040, 0x8000}, false,
     {0x00, 0x18, 0xC0, 0xFF, 0x04, 0x00, 0x20, 0x00}},
    // 12-bit packed: 0xABC, 0x123 make the low 24 bits 0x123ABC.
    {"p12", 12, 0, 50, SampleType::UInt16, {0xABC0, 0x1230, 0xFFF0}, false, {0xBC, 0x3A, 0x12, 0xFF, 0x0F, 0, 0, 0}},
    {"p12_be", 12, 0, 50, SampleType::UInt16, {0xABC0, 0x1230, 0xFFF0}, true, {0xFF, 0x12, 0x3A, 0xBC, 0, 0, 0, 0x0F}},
    // 12-bit filled from 0xABCD: method A 0xABC0, method B 0x0ABC.
    {"a12_le", 12, 1, 6, SampleType::UInt16, {0xABCD}, false, {0xC0, 0xAB}},
    {"a12_be", 12, 1, 6, SampleType::UInt16, {0xABCD}, true, {0xAB, 0xC0}},
    {"b12_le", 12, 2, 6, SampleType::UInt16, {0xABCD}, false, {0xBC, 0x0A}},
    {"b12_be", 12, 2, 6, SampleType::UInt16, {0xABCD}, true, {0x0A, 0xBC}},
    // Working-sample conversions.
    {"u8_to_16", 16, 0, 6, SampleType::UInt8, {0x80}, false, {0x80, 0x80}},
    {"u8_to_16_be", 16, 0, 6, SampleType::UInt8, {0x12}, true, {0x12, 0x12}},
    {"u16_to_16_be", 16, 0, 6, SampleType::UInt16, {0x1234}, true, {0x12, 0x34}},
    {"u16_to_8", 8, 0, 6, SampleType::UInt16, {0x1234}, false, {0x12, 0, 0, 0}},
    {"f32_to_8", 8, 0, 6, SampleType::Float32, {300.0}, false, {255, 0, 0, 0}},
    {"u8_to_10", 10, 1, 50, SampleType::UInt8, {0xFF, 0x00, 0x80}, false, {0x08, 0x08, 0xC0, 0xFF}},
    {"u8_be_as_is", 8, 0, 50, SampleType::UInt8, {1, 2, 3}, true, {1, 2, 3, 0}},
    // 8-bit lines end on a 32-bit word, as other writers and readers take them.
    {"u8_line_to_word", 8, 0, 6, SampleType::UInt8, {1, 2, 3, 4, 5}, false, {1, 2, 3, 4, 5, 0, 0, 0}},
    {"u16_line_to_word", 8, 0, 50, SampleType::UInt16, {0x1100, 0x2200, 0x3300, 0x4400, 0x5500, 0x6600}, true,
     {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0, 0}},
    // Floating point toward an integer element is truncated and held to its range; NaN gives 0.
    {"f64_to_16", 16, 0, 50, SampleType::Float64, {65535.9, 1.5, 70000.0}, false, {0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF}},
    {"f64_nan_to_16", 16, 0, 51, SampleType::Float64, {kNaN, kInf, -1e300, -1.0}, false, {0, 0, 0xFF, 0xFF, 0, 0, 0, 0}},
    {"f32_nan_to_8", 8, 0, 51, SampleType::Float32, {kNaN, -kInf, 1e30, 255.99}, false, {0, 0, 255, 255}},
    {"f64_nan_to_10", 10, 2, 50, SampleType::Float64, {kNaN, 9.3e18, 65535.0}, false, {0xFF, 0xFF, 0x0F, 0x00}},
    // Floating-point elements keep values unscaled.
    {"u16_to_32", 32, 0, 6, SampleType::UInt16, {65535}, false, {0x00, 0xFF, 0x7F, 0x47}},
    {"f64_to_32_be", 32, 0, 6, SampleType::Float64, {1.0}, true, {0x3F, 0x80, 0x00, 0x00}},
    {"f64_huge_to_32", 32, 0, 51, SampleType::Float64, {1e300, -1e300, kNaN, 1e-300}, false,
     {0, 0, 0x80, 0x7F, 0, 0, 0x80, 0xFF, 0, 0, 0xC0, 0x7F, 0, 0, 0, 0}},
    // Around the top of the R32 range: below the halfway point to 2^128 the largest R32, from it an infinity.
    {"f64_edge_to_32", 32, 0, 50, SampleType::Float64, {0x1.fffffep127, 0x1.fffffefffffffp127, 0x1.ffffffp127}, false,
     {0xFF, 0xFF, 0x7F, 0x7F, 0xFF, 0xFF, 0x7F, 0x7F, 0, 0, 0x80, 0x7F}},
    {"f32_to_32_be", 32, 0, 6, SampleType::Float32, {-2.0}, true, {0xC0, 0x00, 0x00, 0x00}},
    {"f64_to_64_be", 64, 0, 6, SampleType::Float64, {1.0}, true, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
    {"u8_to_64", 64, 0, 6, SampleType::UInt8, {2}, false, {0, 0, 0, 0, 0, 0, 0x00, 0x40}},
    {"f32_to_64_be", 64, 0, 6, SampleType::Float32, {0.5}, true, {0x3F, 0xE0, 0, 0, 0, 0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Encoders, LineBytes, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BytesCase>& i) { return std::string(i.param.name); });

// Every edge value, as 32 and 64-bit floats, into every integer depth and
// packing: read back, each holds the top bits of its clamped 8 or 16-bit value.
TEST(Encoders, FloatToIntegerSaturates) {
    std::vector<double> values;
    for (const auto& c : kestrix::test::kSaturationCases) values.push_back(c.value);
    const std::pair<uint8_t, uint16_t> layouts[] = {{8, 0},  {10, 0}, {10, 1}, {10, 2},
                                                    {12, 0}, {12, 1}, {12, 2}, {16, 0}};
    for (SampleType type : {SampleType::Float32, SampleType::Float64})
        for (auto [bits, packing] : layouts) {
            SCOPED_TRACE(::testing::Message() << kestrix::test::typeName(type) << " to " << int(bits) << "/" << packing);
            MemoryOutStream out;
            dpx::Writer w;
            Layout setup = fixture::sized(static_cast<uint32_t>(values.size()), 1, true);
            setup.descriptor = 6;
            setup.bitDepth = bits;
            setup.packing = packing;
            fixture::startFile(w, out, setup);
            const std::vector<uint8_t> data = kestrix::test::samplesOf(type, values);
            ASSERT_TRUE(w.writeHeader() && w.writeElement(0, data.data(), type) && w.finish());

            kestrix::test::MemoryInStream in(out.bytes);
            dpx::Reader reader;
            reader.attachStream(&in);
            ASSERT_TRUE(reader.loadHeader());
            const SampleType back = bits == 8 ? SampleType::UInt8 : SampleType::UInt16;
            std::vector<uint8_t> decoded(values.size() * dpx::HeaderRecord::sampleTypeSize(back));
            ASSERT_TRUE(reader.decodeImage(decoded.data(), back, 6));
            for (size_t i = 0; i < values.size(); ++i) {
                const auto& c = kestrix::test::kSaturationCases[i];
                if (bits == 8) {
                    EXPECT_EQ(c.u8, decoded[i]) << "value " << c.value;
                } else {
                    uint16_t got;
                    std::memcpy(&got, decoded.data() + 2 * i, 2);
                    EXPECT_EQ(c.u16 >> (16 - bits), got >> (16 - bits)) << "value " << c.value;
                }
            }
        }
}

// Words per line of 1920 RGB pixels.
TEST(Encoders, LineLengths) {
    struct { uint8_t bits; uint16_t packing; size_t words; } cases[] = {
        {10, 0, 1800}, {10, 1, 1920}, {10, 2, 1920}, {12, 0, 2160}, {12, 1, 2880}, {8, 0, 1440}, {16, 0, 2880}};
    for (const auto& c : cases) {
        MemoryOutStream out;
        dpx::Writer w;
        Layout setup = fixture::sized(1920, 2, true);
        setup.bitDepth = c.bits;
        setup.packing = c.packing;
        fixture::startFile(w, out, setup);
        ASSERT_TRUE(w.writeHeader());
        std::vector<uint16_t> line(1920 * 3 * 2, 0x8000);
        ASSERT_TRUE(w.writeElement(0, line.data(), SampleType::UInt16));
        ASSERT_TRUE(w.finish());
        EXPECT_EQ(2048 + 2 * 4 * c.words, out.bytes.size()) << int(c.bits) << "/" << c.packing;
        EXPECT_EQ(out.bytes.size(), w.header.fileSize);
    }
}

// Lines at odd byte offsets (odd end-of-line padding) and every line through
// the one buffer: each line keeps its own samples.
TEST(Encoders, UnalignedLinesAndPadding) {
    MemoryOutStream out;
    dpx::Writer w;
    Layout setup = fixture::sized(1, 3);
    setup.bitDepth = 10;
    setup.packing = 1;
    setup.endOfLinePadding = 3;
    fixture::startFile(w, out, setup);
    ASSERT_TRUE(w.writeHeader());
    std::vector<uint8_t> buffer;
    for (int k = 0; k < 3; ++k) {
        const std::vector<uint8_t> line =
            kestrix::test::samplesOf(SampleType::UInt16, {double((k + 1) << 6), double((k + 2) << 6), double((k + 3) << 6)});
        buffer.insert(buffer.end(), line.begin(), line.end());
        buffer.insert(buffer.end(), 3, 0xAA);
    }
    ASSERT_TRUE(w.writeElement(0, buffer.data()));
    const std::vector<uint8_t> expected = {0x0C, 0x20, 0x40, 0x00, 0, 0, 0,   // 1, 2, 3
                                           0x10, 0x30, 0x80, 0x00, 0, 0, 0,   // 2, 3, 4
                                           0x14, 0x40, 0xC0, 0x00, 0, 0, 0};  // 3, 4, 5
    EXPECT_EQ(expected, out.afterHeader());
    EXPECT_EQ(2048u + 21, w.fileOffset);
}

}  // namespace
