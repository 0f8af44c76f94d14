// Kestrix.aex against the outside tools: files ffmpeg and GraphicsMagick make
// import with every sample as ffmpeg decodes them, and frames written at every
// setting decode in ffmpeg (where it can) and GraphicsMagick to what the world held.
#include <gtest/gtest.h>

#include "plugin_common/host_range.h"
#include "tests/aftereffects/plugin_support.h"
#include "tests/support/dpx_oracles.h"
#include "tests/support/testing.h"

namespace {

using namespace kestrix::test::aeplugin;
using kestrix::test::TempDir;

// An odd width keeps packed lines from ending on a word boundary. At 10 bits RGB a line is 37 * 3
// * 10 = 1110 bits, 34 whole 32-bit words and 22 bits more, so both sides must agree on the line
// padding.
constexpr int kWidth = 37;
constexpr int kHeight = 11;

// The frame a draw at `depth` gives of a file ffmpeg decodes to these 16-bit
// (or, for 8-bit files, 8-bit) samples of `components` per pixel.
ae::WorldImage frameOf(const std::vector<uint32_t>& samples, int bits, int components, ae::WorldDepth depth) {
    ae::WorldImage image(kWidth, kHeight, depth);
    // Eight-bit values widen by 257, so 0x80 becomes 0x8080 and 255 becomes 65535, before toHost16
    // brings them into the host's range. For an 8-bit world a 16-bit value is cut to its high byte
    // without rounding: 0x80FF gives 0x80.
    auto value = [&](uint32_t v) {
        const uint16_t wide = uint16_t(bits == 8 ? v * 257 : v);
        return depth == ae::WorldDepth::Bits8 ? float(bits == 8 ? v : v >> 8) : float(kestrix::plugin::toHost16(wide));
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The decoded samples are interleaved without padding, so the pixel index is
            // multiplied by the component count.
            const uint32_t* s = samples.data() + (size_t(y) * kWidth + size_t(x)) * size_t(components);
            // A single component is repeated into red, green and blue.
            for (int c = 0; c < 3; ++c) image.at(x, y, ae::kRed + c) = value(s[components == 1 ? 0 : c]);
            // Alpha is taken from the file only when there are four components; otherwise the
            // world is expected to be fully opaque.
            image.at(x, y, ae::kAlpha) = components == 4 ? value(s[3]) : fullAlpha(depth);
        }
    }
    return image;
}

// The ASSERTs leave this helper and not its caller, so one bad file is recorded as a failure and
// the remaining files are still tried.
void expectImportsAsFfmpegDecodes(ae::AfterEffectsHost& host, const std::string& path, int bits, int components) {
    std::string log;
    // ffmpeg's 16-bit decode of deeper files widens them as the reader does.
    const int decodedBits = bits == 8 ? 8 : 16;
    const std::vector<uint32_t> decoded =
        kestrix::test::ffmpegElementSamples(path, decodedBits, components, size_t(kWidth) * kHeight, &log);
    // An empty result means ffmpeg gave no usable decode, and its log is then the only
    // explanation.
    ASSERT_FALSE(decoded.empty()) << log;
    // Float worlds are left out because frameOf gives values in the 8-bit or 16-bit integer range.
    for (const ae::WorldDepth depth : {ae::WorldDepth::Bits8, ae::WorldDepth::Bits16}) {
        SCOPED_TRACE(ae::worldDepthName(depth));
        ae::ImportOptions options;
        options.draw.depth = depth;
        const ae::ImportReport report = host.importFile(path, options);
        ASSERT_TRUE(report.ok()) << joined(report.problems);
        // The size is checked apart from the samples, so a wrong size is reported as such and not
        // just as a differing frame.
        EXPECT_EQ(report.frame.width, kWidth);
        EXPECT_EQ(report.frame.height, kHeight);
        EXPECT_EQ(firstDifference(report.frame, frameOf(decoded, decodedBits, components, depth)), -1);
    }
}

TEST(AeInterop, FfmpegFilesImportAsFfmpegDecodesThem) {
    TempDir dir;
    // Declared after the folder, so the host is destroyed first, while the files it was given
    // still exist. One host imports all the files, so state left by one import can affect the
    // next.
    ae::AfterEffectsHost host(kPlugin);
    kestrix::test::forEachFfmpegDpxFile(dir.path(), kWidth, kHeight, [&](const std::string& path, const auto& f) {
        expectImportsAsFfmpegDecodes(host, path, f.bits, f.components);
    });
    // The second shutdown call belongs to the failure message and runs only when the first did not
    // come back clean.
    EXPECT_TRUE(host.shutdown().clean()) << joined(host.shutdown().problems);
}

TEST(AeInterop, GraphicsMagickFilesImportAsFfmpegDecodesThem) {
    TempDir dir;
    ae::AfterEffectsHost host(kPlugin);
    kestrix::test::forEachGraphicsMagickDpxFile(dir.path(), kWidth, kHeight, [&](const std::string& path, int bits) {
        // The component count is fixed at 3 for every file made here; only the bit depth varies.
        expectImportsAsFfmpegDecodes(host, path, bits, 3);
    });
    EXPECT_TRUE(host.shutdown().clean()) << joined(host.shutdown().problems);
}

TEST(AeInterop, FramesWrittenAtEverySettingDecodeToWhatTheWorldHeld) {
    TempDir dir;
    ae::AfterEffectsHost host(kPlugin);
    // Packing varies only for 10 and 12 bits, which do not fill their words evenly; 8 and 16 bits
    // are written with packing 0. Each pair is written in both byte orders and at every output
    // depth.
    const std::pair<uint8_t, uint8_t> settings[] = {{8, 0},  {10, 0}, {10, 1}, {10, 2}, {12, 0},
                                                    {12, 1}, {12, 2}, {16, 0}};
    uint32_t seed = 5;
    for (const auto& [bits, packing] : settings) {
        for (const uint8_t bigEndian : {0, 1}) {
            for (const OutputDepth& o : kOutputDepths) {
                SCOPED_TRACE(std::to_string(bits) + " bits, packing " + std::to_string(packing) +
                             (bigEndian ? ", big" : ", little") + ", depth " + std::to_string(o.code));
                // The seed advances with each frame. Since the output path is reused, a file left
                // from the previous setting would decode to other samples and fail.
                const ae::WorldImage frame = randomFrame(kWidth, kHeight, o.depth, seed++);
                const std::string path = dir.file("k.dpx");
                ae::ExportOptions options;
                options.output.pathPattern = path;
                options.output.depth = o.code;
                // The settings arrive as the options of an earlier output, so they reach the
                // plug-in as a record and no dialog has to be answered.
                options.output.earlierOptions = optionsRecord(bits, packing, bigEndian);
                options.frames = {frame};
                const ae::ExportReport report = host.exportFrames(options);
                ASSERT_TRUE(report.ok()) << joined(report.problems);

                // Derived from the world's samples at the file's bit depth and component count, so
                // both tools are compared with what was drawn and not with each other.
                const std::vector<uint32_t> expected = storedSamples(frame, o.components, bits);
                std::string log;
                if (!(bits == 10 && packing == 0)) {  // ffmpeg has no 10-bit packed decoder
                    EXPECT_EQ(kestrix::test::ffmpegElementSamples(path, bits, o.components, size_t(kWidth) * kHeight,
                                                                  &log),
                              expected)
                        << "ffmpeg " << log;
                }
                // Runs for every setting, which makes it the sole outside check of 10-bit packed
                // files. The byte order is passed in, and the raw decode goes to a file of its own
                // in the test folder.
                EXPECT_EQ(kestrix::test::graphicsMagickElementSamples(path, bits, o.components, bigEndian != 0,
                                                                      dir.file("gm.raw"), &log),
                          expected)
                    << "GraphicsMagick " << log;
            }
        }
    }
    EXPECT_TRUE(host.shutdown().clean()) << joined(host.shutdown().problems);
}

}  // namespace
