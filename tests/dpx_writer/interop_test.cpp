// Files the writer produces, decoded by ffmpeg and GraphicsMagick: every
// sample equals what the writer was given, at the element's precision.
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "dpx/code_lists.h"
#include "dpx/stream.h"
#include "dpx/writer.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/dpx_oracles.h"
#include "tests/support/ffmpeg_samples.h"
#include "tests/support/testing.h"

namespace {

using dpx::SampleType;
namespace fixture = kestrix::test::fixture;
using fixture::Layout;

// One file layout to write. `packing` is 0, 1 or 2, the latter two used only at 10 and 12 bits;
// `bigEndian` is the byte order of the whole file, header included.
struct InteropCase {
    uint8_t bitDepth;
    uint16_t packing;
    uint8_t descriptor;  // 50 RGB, 51 RGBA, 6 luma
    bool bigEndian;
};

// Becomes the test's suffix, so it may hold only letters, digits and underscores and must differ
// between the cases of a suite: {10, 1, 50, true} gives "10_a_rgb_be". The int cast makes the
// depth print as a number; a uint8_t would print as a character.
std::string caseName(const InteropCase& c) {
    std::ostringstream s;
    s << int(c.bitDepth) << (c.packing == 0 ? "_plain" : c.packing == 1 ? "_a" : "_b")
      << (c.descriptor == 50 ? "_rgb" : c.descriptor == 51 ? "_rgba" : "_luma") << (c.bigEndian ? "_be" : "_le");
    return s.str();
}

// gtest finds this by argument lookup and prints the name in failure messages instead of the
// struct's raw bytes.
void PrintTo(const InteropCase& c, std::ostream* os) { *os << caseName(c); }

constexpr uint32_t kHeight = 5;

// Pseudo-random samples with the extremes at the start.
std::vector<uint16_t> sourceSamples(size_t n, uint32_t seed) {
    // mt19937 yields the same sequence on every platform, so a failing sample can be reproduced
    // from its case alone.
    std::mt19937 rng(seed);
    std::vector<uint16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint16_t>(rng());
    // At 10 bits these become 0, 1023, 512, 511, 0 and 1023: both ends of the range and the step
    // at its middle.
    const uint16_t edges[] = {0, 0xFFFF, 0x8000, 0x7FFF, 1, 0xFFC0};
    for (size_t i = 0; i < 6 && i < n; ++i) v[i] = edges[i];
    return v;
}

// The writer on `out` with element 0 defined and the header written.
void startInteropFile(dpx::Writer& w, OutStream& out, const InteropCase& c, uint32_t width) {
    // Fields not set here keep the fixture's defaults. The stream, file information, image size
    // and element all have to be in place before writeHeader, which writes them out.
    Layout setup;
    setup.descriptor = c.descriptor;
    setup.bitDepth = c.bitDepth;
    setup.packing = c.packing;
    w.setOutStream(&out);
    w.setFileInformation("interop.dpx", nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFF, c.bigEndian);
    w.setImageSize(width, kHeight);
    fixture::defineElement(w, 0, setup);
    EXPECT_TRUE(w.writeHeader());
}

// Writes the file; returns the samples given, reduced to the element's precision.
std::vector<uint32_t> writeInteropFile(const InteropCase& c, uint32_t width, const std::string& path) {
    // The sample count covers all lines: 5 wide RGB is 5 * 5 * 3 = 75.
    const int components = dpx::descriptorComponentCount(c.descriptor);
    const size_t n = size_t(width) * kHeight * components;
    // The seed depends on the case but not on the width, so a narrow file holds the first samples
    // of the wide one. 8-bit little-endian RGB gets 8 * 131 + 50 + 0 = 1098.
    const std::vector<uint16_t> samples = sourceSamples(n, c.bitDepth * 131 + c.descriptor + c.bigEndian);
    std::vector<uint32_t> expected(n);

    // Declared before the writer, which keeps a pointer to it, so that it is destroyed after the
    // writer.
    OutStream out;
    EXPECT_TRUE(out.open(path.c_str()));
    dpx::Writer w;
    startInteropFile(w, out, c, width);
    if (c.bitDepth == 8) {
        std::vector<uint8_t> bytes(n);
        // The inner assignment narrows to a byte first, so `expected` holds exactly what the
        // writer is handed.
        for (size_t i = 0; i < n; ++i) expected[i] = bytes[i] = static_cast<uint8_t>(samples[i] >> 8);
        EXPECT_TRUE(w.writeElement(0, bytes.data(), SampleType::UInt8));
    } else {
        // The writer gets full 16-bit samples and is expected to keep the top bits without
        // rounding: at 10 bits 0x7FFF >> 6 is 511, while rounding to the nearest step of 64 would
        // give 512. At 16 bits the shift is 0.
        for (size_t i = 0; i < n; ++i) expected[i] = samples[i] >> (16 - c.bitDepth);
        EXPECT_TRUE(w.writeElement(0, samples.data(), SampleType::UInt16));
    }
    EXPECT_TRUE(w.finish());
    // Closed before returning, because the caller next hands the path to another program, which
    // must find the complete file.
    out.close();
    return expected;
}

// Index of the first mismatch, or npos if the vectors are equal. If one is a prefix of the other
// it is the shorter length, an index valid in only one of them, so callers compare the sizes
// first.
size_t firstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? std::string::npos : std::min(a.size(), b.size());
}

class FfmpegReads : public testing::TestWithParam<InteropCase> {};

// ffmpeg's decode of the file at `path` holds exactly `expected`.
void expectFfmpegReads(const std::string& path, const InteropCase& c, uint32_t width,
                       const std::vector<uint32_t>& expected) {
    // A failed ASSERT leaves only this function; the calling test goes on with its next width.
    std::string log;
    const int components = dpx::descriptorComponentCount(c.descriptor);
    const std::vector<uint8_t> raw =
        kestrix::test::ffmpegDecode(path, kestrix::test::ffmpegSampleFormat(c.bitDepth, components), &log);
    ASSERT_FALSE(raw.empty()) << log;
    const std::vector<uint32_t> decoded =
        kestrix::test::ffmpegSamples(c.bitDepth, components, size_t(width) * kHeight, raw);
    ASSERT_EQ(expected.size(), decoded.size()) << "decoded " << raw.size() << " bytes";
    const size_t diff = firstDifference(expected, decoded);
    // The message is evaluated only when the check fails, so `expected[diff]` is never indexed
    // with npos.
    EXPECT_EQ(std::string::npos, diff) << "sample " << diff << ": wrote " << expected[diff] << ", ffmpeg read "
                                       << decoded[diff];
}

TEST_P(FfmpegReads, SampleExact) {
    const InteropCase& c = GetParam();
    kestrix::test::TempDir dir;
    const std::string path = dir.file("k.dpx");
    // 5 and 67 leave one or two samples in the last word of a 10-bit filled luma line.
    for (uint32_t width : {5u, 67u}) {
        // With three 10-bit samples to a word, 5 is 3 + 2 and 67 is 22 * 3 + 1.
        SCOPED_TRACE("width " + std::to_string(width));
        const std::vector<uint32_t> expected = writeInteropFile(c, width, path);
        expectFfmpegReads(path, c, width, expected);
    }
}

// Every layout ffmpeg decodes: it has no 10-bit packed or floating-point DPX decoder.
std::vector<InteropCase> ffmpegCases() {
    // Seven depth and packing pairs, three descriptors and two byte orders make 42 cases.
    std::vector<InteropCase> cases;
    const std::pair<uint8_t, uint16_t> depths[] = {{8, 0}, {10, 1}, {10, 2}, {12, 0}, {12, 1}, {12, 2}, {16, 0}};
    for (auto [bits, packing] : depths)
        for (uint8_t descriptor : {50, 51, 6})
            for (bool be : {false, true}) cases.push_back({bits, packing, descriptor, be});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Interop, FfmpegReads, testing::ValuesIn(ffmpegCases()),
                         [](const testing::TestParamInfo<InteropCase>& i) { return caseName(i.param); });

// Element 0 written as bytes (those writeElement wrote for it) decodes as well:
// the header says where it is.
class FfmpegReadsElementBytes : public testing::TestWithParam<InteropCase> {};

TEST_P(FfmpegReadsElementBytes, SampleExact) {
    const InteropCase& c = GetParam();
    kestrix::test::TempDir dir;
    const uint32_t width = 67;
    const std::string samplesPath = dir.file("samples.dpx");
    const std::vector<uint32_t> expected = writeInteropFile(c, width, samplesPath);
    const std::vector<uint8_t> written = kestrix::test::readFile(samplesPath);
    // Guards the subtraction below, which would wrap around for a file no longer than its header.
    ASSERT_GT(written.size(), 2048u);
    const std::string path = dir.file("bytes.dpx");
    {
        // The header is built by the same helper as in the first file, and the data is everything
        // after byte 2048 of that file. `expected` therefore still applies, though this writer
        // never sees a sample.
        OutStream out;
        ASSERT_TRUE(out.open(path.c_str()));
        dpx::Writer w;
        startInteropFile(w, out, c, width);
        ASSERT_TRUE(w.writeElementBytes(0, written.data() + 2048, written.size() - 2048));
        ASSERT_TRUE(w.finish());
        EXPECT_EQ(2048u, w.header.imageOffset);
        out.close();
    }
    expectFfmpegReads(path, c, width, expected);
}

// Each depth, packing value, descriptor and byte order appears at least once, without running the
// full product.
INSTANTIATE_TEST_SUITE_P(Interop, FfmpegReadsElementBytes,
                         testing::Values(InteropCase{8, 0, 50, false}, InteropCase{10, 1, 50, true},
                                         InteropCase{12, 2, 51, false}, InteropCase{16, 0, 6, true}),
                         [](const testing::TestParamInfo<InteropCase>& i) { return caseName(i.param); });

// GraphicsMagick's decode at the element's precision. It takes 8-bit lines
// as whole 32-bit words, as the writer lays them.
class GraphicsMagickReads : public testing::TestWithParam<InteropCase> {};

TEST_P(GraphicsMagickReads, SampleExact) {
    const InteropCase& c = GetParam();
    kestrix::test::TempDir dir;
    const std::string path = dir.file("k.dpx");
    for (uint32_t width : {5u, 67u}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const std::vector<uint32_t> expected = writeInteropFile(c, width, path);
        std::string log;
        const std::vector<uint32_t> decoded = kestrix::test::graphicsMagickElementSamples(
            path, c.bitDepth, dpx::descriptorComponentCount(c.descriptor), c.bigEndian, dir.file("out.raw"), &log);
        // `expected` is never empty, so a decode that returns nothing fails here and shows the
        // tool's log.
        ASSERT_EQ(expected.size(), decoded.size()) << log;
        const size_t diff = firstDifference(expected, decoded);
        EXPECT_EQ(std::string::npos, diff) << "sample " << diff << ": wrote " << expected[diff] << ", gm read "
                                           << decoded[diff];
    }
}

// GraphicsMagick also decodes 10-bit packed lines, which ffmpeg does not.
std::vector<InteropCase> graphicsMagickCases() {
    // Adds 6 cases to the 42. ffmpegCases has no 10-bit entry with packing 0, so the names stay
    // unique.
    std::vector<InteropCase> cases = ffmpegCases();
    for (uint8_t descriptor : {50, 51, 6})
        for (bool be : {false, true}) cases.push_back({10, 0, descriptor, be});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Interop, GraphicsMagickReads, testing::ValuesIn(graphicsMagickCases()),
                         [](const testing::TestParamInfo<InteropCase>& i) { return caseName(i.param); });

}  // namespace

namespace {

// ImageMagick's decode of 8-bit files, its colour conversion of DPX data
// turned off: the bytes given. It reads 8-bit lines as whole 32-bit words.
class ImageMagickReads : public testing::TestWithParam<InteropCase> {};

TEST_P(ImageMagickReads, SampleExact) {
    const InteropCase& c = GetParam();
    kestrix::test::TempDir dir;
    const std::string path = dir.file("k.dpx");
    for (uint32_t width : {5u, 67u}) {
        SCOPED_TRACE("width " + std::to_string(width));
        const std::vector<uint32_t> expected = writeInteropFile(c, width, path);
        const std::string raw = dir.file("out.raw");
        // Anything but three components is read as gray, so an RGBA case would not fit this test
        // without another map.
        const std::string map = dpx::descriptorComponentCount(c.descriptor) == 3 ? "rgb:" : "gray:";
        std::string log;
        // The -set option relabels the colour space after the file is read, without converting
        // pixels. The map prefix selects headerless output, one byte per sample at depth 8.
        ASSERT_EQ(0, kestrix::test::run(kestrix::test::imConvert() + " " + kestrix::test::shellQuote(path) +
                                           " -set colorspace sRGB -depth 8 " + map + kestrix::test::shellQuote(raw),
                                       &log))
            << log;
        const std::vector<uint8_t> bytes = kestrix::test::readFile(raw);
        // Widens each byte to a 32-bit value, so that firstDifference can compare it with
        // `expected`.
        const std::vector<uint32_t> decoded(bytes.begin(), bytes.end());
        ASSERT_EQ(expected.size(), decoded.size());
        const size_t diff = firstDifference(expected, decoded);
        EXPECT_EQ(std::string::npos, diff) << "sample " << diff << ": wrote " << expected[diff]
                                           << ", ImageMagick read " << decoded[diff];
    }
}

// 8-bit cases only, since the test compares single bytes; both byte orders are covered for RGB and
// luma.
INSTANTIATE_TEST_SUITE_P(Interop, ImageMagickReads,
                         testing::Values(InteropCase{8, 0, 50, false}, InteropCase{8, 0, 50, true},
                                         InteropCase{8, 0, 6, false}, InteropCase{8, 0, 6, true}),
                         [](const testing::TestParamInfo<InteropCase>& i) { return caseName(i.param); });

}  // namespace
