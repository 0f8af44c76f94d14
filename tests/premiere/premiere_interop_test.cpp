// Files Kestrix.prm exports, decoded by ffmpeg: every sample equals the
// rendered frame's, at the element's precision. ffmpeg has no decoder for
// 10-bit packed lines, so those are read back by the library elsewhere.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/premiere/export_fixture.h"
#include "tests/support/ffmpeg_samples.h"

namespace {

using namespace kestrix::test::premiere;

// Exports one picture through the plug-in for each combination of depth, packing, byte order and
// alpha, then compares ffmpeg's decoding with the samples of the rendered frame. cases() builds
// the list and caseName turns each entry into a test name. Within a test, begin and choose set up
// the export before exportAt writes the file. The component count follows alpha and must be the
// same in the decode and in the split into samples.
struct Case {
    int bitDepth;
    int packing;
    bool bigEndian;
    bool alpha;
};

std::string caseName(const Case& c) {
    std::ostringstream s;
    // Test names may hold only letters, digits and underscores and must differ within the suite,
    // so every field goes in: 10 bits, packing 1, big-endian, no alpha gives 10_a_rgb_be.
    s << c.bitDepth << (c.packing == 0 ? "_plain" : c.packing == 1 ? "_a" : "_b") << (c.alpha ? "_rgba" : "_rgb")
      << (c.bigEndian ? "_be" : "_le");
    return s.str();
}

class PremiereInterop : public PremiereExport, public testing::WithParamInterface<Case> {
protected:
    void SetUp() override { PremiereExport::SetUp(); }
    void TearDown() override { PremiereExport::TearDown(); }
};

TEST_P(PremiereInterop, FfmpegReadsTheRenderedSamples) {
    const Case& c = GetParam();
    const kestrix::png::Image p = picture(23, 17);
    begin(p);
    choose(c.bitDepth, c.packing, c.bigEndian, c.alpha);
    pr::ExportedFile file;
    ASSERT_EQ(exportReturn_ErrNone, exportAt(0, "frame.dpx", &file)) << joined(file.problems);
    const int components = c.alpha ? 4 : 3;
    std::string log;
    const std::vector<uint8_t> raw = kestrix::test::ffmpegDecode(
        dir.file("frame.dpx"), kestrix::test::ffmpegSampleFormat(c.bitDepth, components), &log);
    // An empty result means ffmpeg gave no samples; its log is then the only clue to the cause.
    ASSERT_FALSE(raw.empty()) << log;
    const std::vector<uint32_t> decoded =
        kestrix::test::ffmpegSamples(c.bitDepth, components, size_t(p.width) * p.height, raw);
    EXPECT_EQ(decoded, expectedSamples(rendered(p, c.bitDepth > 8, c.alpha), c.bitDepth, c.alpha));
}

std::vector<Case> cases() {
    std::vector<Case> out;
    // Seven depth and packing pairs, times two byte orders and two alpha choices, make 28 tests.
    const std::pair<int, int> depths[] = {{8, 0}, {10, 1}, {10, 2}, {12, 0}, {12, 1}, {12, 2}, {16, 0}};
    for (auto [depth, packing] : depths)
        for (bool bigEndian : {false, true})
            for (bool alpha : {false, true}) out.push_back({depth, packing, bigEndian, alpha});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Exported, PremiereInterop, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& i) { return caseName(i.param); });

}  // namespace
