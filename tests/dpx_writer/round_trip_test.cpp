// Write then read: every depth, packing, byte order, component count and
// caller sample type gives back exactly the samples written, for widths that
// do and do not fill whole words, with and without padding.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "dpx/reader.h"
#include "tests/dpx_writer/sample_buffer.h"
#include "tests/support/dpx_fixture.h"

namespace {

using dpx::SampleType;
namespace fixture = kestrix::test::fixture;
using fixture::Layout;
using kestrix::test::MemoryInStream;
using kestrix::test::MemoryOutStream;

// Each case fixes an element layout, a byte order, a descriptor and the caller's sample type. The
// test draws values that survive the conversion into the element and back, writes them through a
// Writer to a memory stream, then gives the same bytes to a Reader and compares the decoded
// samples byte by byte. representable chooses the values, samplesOf turns them into caller bytes,
// and allCases spans the combinations. The file has to be finished before it is read.
struct RoundTripCase {
    uint8_t bitDepth;
    uint16_t packing;
    bool bigEndian;
    uint8_t descriptor;
    SampleType type;
};

// Used as the test name, so two cases must never give the same text: depth, packing, order,
// descriptor and type all go in, as in 10bit_p1_be_rgb_f32.
std::string caseName(const RoundTripCase& c) {
    std::ostringstream s;
    // The cast to int prints the depth as a number; a uint8_t would go out as a character.
    s << int(c.bitDepth) << "bit_p" << c.packing << (c.bigEndian ? "_be_" : "_le_")
      << (c.descriptor == 6 ? "luma" : c.descriptor == 50 ? "rgb" : "rgba") << "_" << kestrix::test::typeName(c.type);
    return s.str();
}

// GoogleTest finds this through the argument's namespace and prints the name in place of the
// struct's raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << caseName(c); }

// Scales to 16 bits by repeating the top bits below, so full scale stays full scale: 10-bit 0x3FF
// gives 0xFFC0 | 0x3F = 0xFFFF, and 12-bit 0xABC gives 0xABCA. Any depth other than 10 is treated
// as 12.
uint32_t widen(int bits, uint32_t v) {
    return bits == 10 ? (v << 6 | v >> 4) : (v << 4 | v >> 8);
}

// A sample the element holds exactly in the caller's type, so that reading
// back in that type gives the same value.
double representable(const RoundTripCase& c, std::mt19937& rng) {
    const uint32_t r = rng();
    switch (c.type) {
    case SampleType::UInt8: return r & 0xFF;
    case SampleType::UInt16:
        // Times 257 repeats the byte: 0x12 becomes 0x1212.
        if (c.bitDepth == 8) return (r & 0xFF) * 257;
        if (c.bitDepth == 10 || c.bitDepth == 12) return widen(c.bitDepth, r & ((1u << c.bitDepth) - 1));
        return r & 0xFFFF;
    default:
        // A float caller sees an 8-bit element as plain 0 to 255, while 10 and 12 bits come on the
        // 16-bit scale.
        if (c.bitDepth == 8) return r & 0xFF;
        if (c.bitDepth == 10 || c.bitDepth == 12) return widen(c.bitDepth, r & ((1u << c.bitDepth) - 1));
        if (c.bitDepth == 16) return r & 0xFFFF;
        // Floating-point elements: any value of the narrower of the two float types.
        if (c.bitDepth == 32 || c.type == SampleType::Float32) return static_cast<float>((int32_t(r) / 1024.0));
        // The small term needs more precision than a float has, so a 64-bit path that went through
        // float would fail the comparison.
        return (int32_t(r) / 1024.0) + 1e-9 * (r & 0xFF);
    }
}

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, ReadsBackWhatWasWritten) {
    const RoundTripCase& c = GetParam();
    const size_t size = dpx::HeaderRecord::sampleTypeSize(c.type);
    // The seed depends only on the case, so a failure repeats with the same values.
    std::mt19937 rng(c.bitDepth * 7919 + c.packing * 31 + c.descriptor + int(c.type) * 3 + c.bigEndian);
    for (uint32_t width : {1u, 2u, 5u, 67u}) {
        for (bool padded : {false, true}) {
            SCOPED_TRACE("width " + std::to_string(width) + (padded ? " padded" : ""));
            const uint32_t height = 3;
            Layout setup = fixture::sized(width, height, c.bigEndian);
            setup.descriptor = c.descriptor;
            setup.bitDepth = c.bitDepth;
            setup.packing = c.packing;
            // 5 and 9 are not multiples of four, so padded lines and images end off a word
            // boundary.
            setup.endOfLinePadding = padded ? 5 : 0;
            setup.endOfImagePadding = padded ? 9 : 0;
            MemoryOutStream out;
            dpx::Writer w;
            fixture::startFile(w, out, setup);
            // Samples per line, not pixels: 5 RGB pixels give 15.
            const size_t n = size_t(width) * w.header.componentCount(0);

            std::vector<double> values;
            for (size_t i = 0; i < n * height; ++i) values.push_back(representable(c, rng));
            const std::vector<uint8_t> tight = kestrix::test::samplesOf(c.type, values);
            std::vector<uint8_t> buffer;  // the caller's lines carry the end-of-line gap
            for (uint32_t k = 0; k < height; ++k) {
                buffer.insert(buffer.end(), tight.begin() + k * n * size, tight.begin() + (k + 1) * n * size);
                buffer.insert(buffer.end(), setup.endOfLinePadding, 0x5A);
            }
            ASSERT_TRUE(w.writeHeader());
            ASSERT_TRUE(w.writeElement(0, buffer.data(), c.type));
            ASSERT_TRUE(w.finish());
            ASSERT_EQ(out.bytes.size(), w.header.fileSize);

            MemoryInStream in(out.bytes);
            dpx::Reader reader;
            reader.attachStream(&in);
            ASSERT_TRUE(reader.loadHeader());
            // The decoded lines lie back to back without the gap. The fill makes samples the
            // reader leaves untouched stand out.
            std::vector<uint8_t> decoded(tight.size(), 0xCD);
            ASSERT_TRUE(reader.decodeImage(decoded.data(), c.type, c.descriptor));
            for (size_t i = 0; i < n * height; ++i) {
                ASSERT_EQ(0, std::memcmp(tight.data() + i * size, decoded.data() + i * size, size))
                    << "sample " << i << " written " << values[i];
            }
        }
    }
}

// Ten layouts, two orders, three descriptors and four types make 240 cases. UInt32 is left out
// because writeElement refuses it.
std::vector<RoundTripCase> allCases() {
    std::vector<RoundTripCase> cases;
    const std::pair<uint8_t, uint16_t> layouts[] = {{8, 0},  {10, 0}, {10, 1}, {10, 2}, {12, 0},
                                                    {12, 1}, {12, 2}, {16, 0}, {32, 0}, {64, 0}};
    for (auto [bits, packing] : layouts)
        for (bool be : {false, true})
            for (uint8_t descriptor : {6, 50, 51})
                for (SampleType type : {SampleType::UInt8, SampleType::UInt16, SampleType::Float32, SampleType::Float64})
                    cases.push_back({bits, packing, be, descriptor, type});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Writer, RoundTrip, testing::ValuesIn(allCases()),
                         [](const testing::TestParamInfo<RoundTripCase>& i) { return caseName(i.param); });

}  // namespace
