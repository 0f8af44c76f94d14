// Files made by ffmpeg and GraphicsMagick open in the simulated Photoshop
// with every sample equal to ffmpeg's own decode, in the host's range, and
// with an XMP packet an XML parser reads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "hosts/photoshop/photoshop_host.h"
#include "plugin_common/host_range.h"
#include "tests/photoshop/xml_check.h"
#include "tests/support/testing.h"

namespace {

namespace ps = kestrix::host::photoshop;
using kestrix::test::TempDir;

const std::string kPlugin = KESTRIX_BINARY_DIR "/bin/Kestrix.8bi";
constexpr int kWidth = 37;
constexpr int kHeight = 11;

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

// ffmpeg's decode of `path` as the document should hold it: 8-bit samples as
// they are, 16-bit ones through toHost16; one component spread over three planes.
std::vector<uint16_t> expectedDocument(const std::string& path, int depth, int components) {
    const char* formats16[] = {nullptr, "gray16le", nullptr, "rgb48le", "rgba64le"};
    const char* formats8[] = {nullptr, "gray", nullptr, "rgb24", "rgba"};
    std::string log;
    const std::vector<uint8_t> raw =
        kestrix::test::ffmpegDecode(path, depth == 16 ? formats16[components] : formats8[components], &log);
    EXPECT_FALSE(raw.empty()) << log;
    std::vector<uint16_t> samples;
    if (depth == 16) {
        for (size_t i = 0; i + 1 < raw.size(); i += 2)
            samples.push_back(kestrix::plugin::toHost16(static_cast<uint16_t>(raw[i] | (raw[i + 1] << 8))));
    } else {
        samples.assign(raw.begin(), raw.end());
    }
    if (components == 1) {
        std::vector<uint16_t> grey;
        for (uint16_t v : samples) grey.insert(grey.end(), 3, v);
        return grey;
    }
    return samples;
}

void expectOpensAsFfmpegDecodes(ps::PhotoshopHost& host, const std::string& path, int depth, int components) {
    const ps::OpenReport report = host.open(path);
    ASSERT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
    EXPECT_EQ(report.document.width, kWidth);
    EXPECT_EQ(report.document.height, kHeight);
    EXPECT_EQ(report.document.depth, depth);
    EXPECT_EQ(report.document.planes, components == 1 ? 3 : components);
    const std::vector<uint16_t> expected = expectedDocument(path, depth, components);
    ASSERT_EQ(report.document.samples.size(), expected.size());
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) differing += report.document.samples[i] != expected[i];
    EXPECT_EQ(differing, 0u);
    // The header's XMP packet reads with an XML parser, whatever bytes the
    // tool left in the text fields.
    ASSERT_TRUE(report.document.hasXmp);
    const kestrix::test::ParsedXmp xmp =
        kestrix::test::parseXmp(std::string(report.document.xmp.begin(), report.document.xmp.end()));
    EXPECT_TRUE(xmp.wellFormed) << xmp.error;
    EXPECT_EQ(xmp.description.rfind("Kestrix File Description\n\nByte Order: ", 0), 0u) << xmp.description;
}

TEST(PhotoshopInterop, FfmpegFilesOpenAsFfmpegDecodesThem) {
    struct Case {
        const char* sourceFormat;  // raw samples handed to ffmpeg
        int sourceBytes;           // per pixel
        const char* dpxFormat;     // what ffmpeg writes
        int depth;                 // document depth
        int components;
    };
    const Case cases[] = {
        {"rgb24", 3, "rgb24", 8, 3},          {"rgba", 4, "rgba", 8, 4},
        {"gray", 1, "gray", 8, 1},            {"rgb48le", 6, "rgb48be", 16, 3},
        {"rgb48le", 6, "rgb48le", 16, 3},     {"rgba64le", 8, "rgba64be", 16, 4},
        {"rgba64le", 8, "rgba64le", 16, 4},   {"gray16le", 2, "gray16be", 16, 1},
        {"rgb48le", 6, "gbrp10be", 16, 3},    {"rgb48le", 6, "gbrp10le", 16, 3},
        {"rgb48le", 6, "gbrp12be", 16, 3},    {"rgb48le", 6, "gbrp12le", 16, 3},
    };
    TempDir dir;
    ps::PhotoshopHost host(kPlugin);
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dpxFormat);
        const std::string path = dir.file(std::string(c.dpxFormat) + ".dpx");
        std::string log;
        ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(randomBytes(size_t(kWidth) * kHeight * c.sourceBytes, seed++),
                                                  kWidth, kHeight, c.sourceFormat, c.dpxFormat, path, &log))
            << log;
        expectOpensAsFfmpegDecodes(host, path, c.depth, c.components);
    }
}

TEST(PhotoshopInterop, GraphicsMagickFilesOpenAsFfmpegDecodesThem) {
    TempDir dir;
    const std::string png = dir.file("source.png");
    std::string log;
    ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(randomBytes(size_t(kWidth) * kHeight * 6, 99), kWidth, kHeight,
                                              "rgb48le", "rgb48be", png, &log))
        << log;
    ps::PhotoshopHost host(kPlugin);
    for (int bits : {8, 10, 12, 16}) {
        SCOPED_TRACE(bits);
        const std::string path = dir.file("gm" + std::to_string(bits) + ".dpx");
        ASSERT_EQ(kestrix::test::run(kestrix::test::gm() + " convert " + kestrix::test::shellQuote(png) + " -depth " +
                                        std::to_string(bits) + " " + kestrix::test::shellQuote(path),
                                    &log),
                  0)
            << log;
        expectOpensAsFfmpegDecodes(host, path, bits > 8 ? 16 : 8, 3);
    }
}

}  // namespace
