// Files made by ffmpeg and GraphicsMagick open in the simulated Photoshop
// with every sample equal to ffmpeg's own decode, in the host's range, and
// with an XMP packet an XML parser reads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "hosts/photoshop/photoshop_host.h"
#include "plugin_common/host_range.h"
#include "sdk/photoshop/pi_image_modes.h"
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
// they are, 16-bit ones through toHost16; one component as one grey plane.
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
    return samples;
}

// The file description of the document `path` opens as, checked to be XMP an
// XML parser reads; empty when it does not open.
std::string expectOpensAsFfmpegDecodes(ps::PhotoshopHost& host, const std::string& path, int depth, int components,
                                       int width = kWidth, int height = kHeight) {
    const ps::OpenReport report = host.open(path);
    EXPECT_TRUE(report.opened) << ::testing::PrintToString(report.problems);
    if (!report.opened) return {};
    EXPECT_EQ(report.document.width, width);
    EXPECT_EQ(report.document.height, height);
    EXPECT_EQ(report.document.depth, depth);
    EXPECT_EQ(report.document.planes, components);
    const int mode = components == 1 ? (depth == 16 ? plugInModeGray16 : plugInModeGrayScale)
                                     : (depth == 16 ? plugInModeRGB48 : plugInModeRGBColor);
    EXPECT_EQ(report.document.imageMode, mode);
    const std::vector<uint16_t> expected = expectedDocument(path, depth, components);
    EXPECT_EQ(report.document.samples.size(), expected.size());
    if (report.document.samples.size() != expected.size()) return {};
    size_t differing = 0;
    for (size_t i = 0; i < expected.size(); ++i) differing += report.document.samples[i] != expected[i];
    EXPECT_EQ(differing, 0u);
    // The header's XMP packet reads with an XML parser, whatever bytes the
    // tool left in the text fields.
    EXPECT_TRUE(report.document.hasXmp);
    const kestrix::test::ParsedXmp xmp =
        kestrix::test::parseXmp(std::string(report.document.xmp.begin(), report.document.xmp.end()));
    EXPECT_TRUE(xmp.wellFormed) << xmp.error;
    EXPECT_EQ(xmp.description.rfind("Kestrix File Description\n\nByte Order: ", 0), 0u) << xmp.description;
    return xmp.description;
}

// ffmpeg's image data begin at 1664, over the film and television fields:
// the description shows them undefined, not the pixels there.
void expectNoFilmOrTelevisionFields(const std::string& description) {
    for (const char* line : {"\nFilm Edge Code: \n", "\nFormat: \n", "\nFrame Position: 4294967295\n",
                             "\nFrame Rate: nan\n", "\nFrame ID: \n", "\nSlate Info: \n",
                             "\nTime Code: FF:FF:FF:FF\n", "\nUser Bits: FF:FF:FF:FF\n", "\nInterlaced: No\n",
                             "\nTemporal Frame Rate: nan\n", "\nIntegration Times: nan\n"})
        EXPECT_NE(description.find(line), std::string::npos) << line << " in\n" << description;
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
        expectNoFilmOrTelevisionFields(expectOpensAsFfmpegDecodes(host, path, c.depth, c.components));
    }
}

// ffmpeg puts its data at 1664, so small images make files shorter than the
// 2048-byte header. Every size of the grid whose file is, in 8-bit RGB, 8-bit
// grey and 10-bit RGB, opens as ffmpeg decodes it.
TEST(PhotoshopInterop, FfmpegFilesShorterThanTheHeaderOpen) {
    struct Case {
        const char* sourceFormat;
        int sourceBytes;
        const char* dpxFormat;
        int depth;
        int components;
    };
    const Case cases[] = {
        {"rgb24", 3, "rgb24", 8, 3}, {"gray", 1, "gray", 8, 1}, {"rgb48le", 6, "gbrp10le", 16, 3}};
    TempDir dir;
    ps::PhotoshopHost host(kPlugin);
    int files = 0;
    uint32_t seed = 7;
    for (const Case& c : cases) {
        for (int width : {1, 2, 3, 5, 8, 13, 33, 67}) {
            for (int height : {3, 5}) {
                SCOPED_TRACE(::testing::Message() << c.dpxFormat << " " << width << "x" << height);
                const std::string path = dir.file("small.dpx");
                std::string log;
                ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(randomBytes(size_t(width) * height * c.sourceBytes, seed++),
                                                          width, height, c.sourceFormat, c.dpxFormat, path, &log))
                    << log;
                if (kestrix::test::readFile(path).size() >= 2048) continue;
                ++files;
                expectNoFilmOrTelevisionFields(
                    expectOpensAsFfmpegDecodes(host, path, c.depth, c.components, width, height));
            }
        }
    }
    EXPECT_EQ(files, 41);
}

TEST(PhotoshopInterop, GraphicsMagickFilesOpenAsFfmpegDecodesThem) {
    TempDir dir;
    const std::string png = dir.file("source.png");
    std::string log;
    ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(randomBytes(size_t(kWidth) * kHeight * 6, 99), kWidth, kHeight,
                                              "rgb48le", "rgb48be", png, &log))
        << log;
    ps::PhotoshopHost host(kPlugin);
    for (bool grey : {false, true}) {
        for (int bits : {8, 10, 12, 16}) {
            SCOPED_TRACE(::testing::Message() << bits << (grey ? " bits grey" : " bits RGB"));
            const std::string path = dir.file("gm" + std::to_string(bits) + (grey ? "grey" : "") + ".dpx");
            ASSERT_EQ(kestrix::test::run(kestrix::test::gm() + " convert " + kestrix::test::shellQuote(png) +
                                            (grey ? " -type Grayscale" : "") + " -depth " + std::to_string(bits) +
                                            " " + kestrix::test::shellQuote(path),
                                        &log),
                      0)
                << log;
            expectOpensAsFfmpegDecodes(host, path, bits > 8 ? 16 : 8, grey ? 1 : 3);
        }
    }
}

}  // namespace
