// Kestrix.aex against the outside tools: files ffmpeg and GraphicsMagick make
// import with every sample as ffmpeg decodes them, and frames written at every
// setting decode in ffmpeg (where it can) and GraphicsMagick to what the world held.
#include <gtest/gtest.h>

#include <random>

#include "plugin_common/host_range.h"
#include "tests/aftereffects/plugin_support.h"
#include "tests/support/dpx_oracles.h"
#include "tests/support/testing.h"

namespace {

using namespace kestrix::test::aeplugin;
using kestrix::test::TempDir;

constexpr int kWidth = 37;
constexpr int kHeight = 11;

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

// The frame a draw at `depth` gives of a file ffmpeg decodes to these 16-bit
// (or, for 8-bit files, 8-bit) samples of `components` per pixel.
ae::WorldImage frameOf(const std::vector<uint32_t>& samples, int bits, int components, ae::WorldDepth depth) {
    ae::WorldImage image(kWidth, kHeight, depth);
    auto value = [&](uint32_t v) {
        const uint16_t wide = uint16_t(bits == 8 ? v * 257 : v);
        return depth == ae::WorldDepth::Bits8 ? float(bits == 8 ? v : v >> 8) : float(kestrix::plugin::toHost16(wide));
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t* s = samples.data() + (size_t(y) * kWidth + size_t(x)) * size_t(components);
            for (int c = 0; c < 3; ++c) image.at(x, y, ae::kRed + c) = value(s[components == 1 ? 0 : c]);
            image.at(x, y, ae::kAlpha) = components == 4 ? value(s[3]) : fullAlpha(depth);
        }
    }
    return image;
}

void expectImportsAsFfmpegDecodes(ae::AfterEffectsHost& host, const std::string& path, int bits, int components) {
    std::string log;
    // ffmpeg's 16-bit decode of deeper files widens them as the reader does.
    const int decodedBits = bits == 8 ? 8 : 16;
    const std::vector<uint32_t> decoded =
        kestrix::test::ffmpegElementSamples(path, decodedBits, components, size_t(kWidth) * kHeight, &log);
    ASSERT_FALSE(decoded.empty()) << log;
    for (const ae::WorldDepth depth : {ae::WorldDepth::Bits8, ae::WorldDepth::Bits16}) {
        SCOPED_TRACE(ae::worldDepthName(depth));
        ae::ImportOptions options;
        options.draw.depth = depth;
        const ae::ImportReport report = host.importFile(path, options);
        ASSERT_TRUE(report.ok()) << joined(report.problems);
        EXPECT_EQ(report.frame.width, kWidth);
        EXPECT_EQ(report.frame.height, kHeight);
        EXPECT_EQ(firstDifference(report.frame, frameOf(decoded, decodedBits, components, depth)), -1);
    }
}

TEST(AeInterop, FfmpegFilesImportAsFfmpegDecodesThem) {
    struct Case {
        const char* sourceFormat;
        int sourceBytes;
        const char* dpxFormat;
        int bits;
        int components;
    } const cases[] = {
        {"rgb24", 3, "rgb24", 8, 3},         {"rgba", 4, "rgba", 8, 4},          {"gray", 1, "gray", 8, 1},
        {"rgb48le", 6, "rgb48be", 16, 3},    {"rgb48le", 6, "rgb48le", 16, 3},   {"rgba64le", 8, "rgba64be", 16, 4},
        {"rgba64le", 8, "rgba64le", 16, 4},  {"gray16le", 2, "gray16be", 16, 1}, {"rgb48le", 6, "gbrp10be", 10, 3},
        {"rgb48le", 6, "gbrp10le", 10, 3},   {"rgb48le", 6, "gbrp12be", 12, 3},  {"rgb48le", 6, "gbrp12le", 12, 3},
    };
    TempDir dir;
    ae::AfterEffectsHost host(kPlugin);
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpxFormat);
        const std::string path = dir.file(std::string(c.dpxFormat) + ".dpx");
        std::string log;
        ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(randomBytes(size_t(kWidth) * kHeight * size_t(c.sourceBytes), seed++),
                                                  kWidth, kHeight, c.sourceFormat, c.dpxFormat, path, &log))
            << log;
        expectImportsAsFfmpegDecodes(host, path, c.bits, c.components);
    }
    EXPECT_TRUE(host.shutdown().clean()) << joined(host.shutdown().problems);
}

TEST(AeInterop, GraphicsMagickFilesImportAsFfmpegDecodesThem) {
    TempDir dir;
    const std::string png = dir.file("source.png");
    std::string log;
    ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(randomBytes(size_t(kWidth) * kHeight * 6, 99), kWidth, kHeight,
                                              "rgb48le", "rgb48be", png, &log))
        << log;
    ae::AfterEffectsHost host(kPlugin);
    for (int bits : {8, 10, 12, 16}) {
        SCOPED_TRACE(bits);
        const std::string path = dir.file("gm" + std::to_string(bits) + ".dpx");
        ASSERT_EQ(kestrix::test::run(kestrix::test::gm() + " convert " + kestrix::test::shellQuote(png) + " -depth " +
                                        std::to_string(bits) + " " + kestrix::test::shellQuote(path),
                                    &log),
                  0)
            << log;
        expectImportsAsFfmpegDecodes(host, path, bits, 3);
    }
    EXPECT_TRUE(host.shutdown().clean()) << joined(host.shutdown().problems);
}

// What a world value becomes in an element of `bits`.
uint32_t storedSample(float world, ae::WorldDepth depth, int bits) {
    const uint32_t full =
        depth == ae::WorldDepth::Bits8 ? uint32_t(world) * 257 : kestrix::plugin::fromHost16(uint16_t(world));
    return full >> (16 - bits);
}

TEST(AeInterop, FramesWrittenAtEverySettingDecodeToWhatTheWorldHeld) {
    TempDir dir;
    ae::AfterEffectsHost host(kPlugin);
    struct Output {
        A_short code;
        ae::WorldDepth depth;
        int components;
    } const outputs[] = {{AEIO_Depth_24, ae::WorldDepth::Bits8, 3},
                         {AEIO_Depth_32, ae::WorldDepth::Bits8, 4},
                         {AEIO_Depth_48, ae::WorldDepth::Bits16, 3},
                         {AEIO_Depth_64, ae::WorldDepth::Bits16, 4}};
    const std::pair<uint8_t, uint8_t> settings[] = {{8, 0},  {10, 0}, {10, 1}, {10, 2}, {12, 0},
                                                    {12, 1}, {12, 2}, {16, 0}};
    std::mt19937 rng(5);
    for (const auto& [bits, packing] : settings) {
        for (const uint8_t bigEndian : {0, 1}) {
            for (const Output& o : outputs) {
                SCOPED_TRACE(std::to_string(bits) + " bits, packing " + std::to_string(packing) +
                             (bigEndian ? ", big" : ", little") + ", depth " + std::to_string(o.code));
                ae::WorldImage frame(kWidth, kHeight, o.depth);
                const uint32_t top = o.depth == ae::WorldDepth::Bits8 ? 255 : 32768;
                for (float& v : frame.argb) v = float(rng() % (top + 1));
                const std::string path = dir.file("k.dpx");
                ae::ExportOptions options;
                options.output.pathPattern = path;
                options.output.depth = o.code;
                options.output.earlierOptions = optionsRecord(bits, packing, bigEndian);
                options.frames = {frame};
                const ae::ExportReport report = host.exportFrames(options);
                ASSERT_TRUE(report.ok()) << joined(report.problems);

                std::vector<uint32_t> expected;
                const int channel[4] = {ae::kRed, ae::kGreen, ae::kBlue, ae::kAlpha};
                for (int y = 0; y < kHeight; ++y)
                    for (int x = 0; x < kWidth; ++x)
                        for (int k = 0; k < o.components; ++k)
                            expected.push_back(storedSample(frame.at(x, y, channel[k]), o.depth, bits));
                std::string log;
                if (!(bits == 10 && packing == 0)) {  // ffmpeg has no 10-bit packed decoder
                    EXPECT_EQ(kestrix::test::ffmpegElementSamples(path, bits, o.components, size_t(kWidth) * kHeight,
                                                                  &log),
                              expected)
                        << "ffmpeg " << log;
                }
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
