// Files made by ffmpeg and GraphicsMagick open in the simulated Photoshop
// with every sample equal to ffmpeg's own decode, in the host's range, and
// with an XMP packet an XML parser reads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "hosts/photoshop/photoshop_host.h"
#include "plugin_common/host_range.h"
#include "tests/photoshop/xml_check.h"
#include "tests/support/dpx_oracles.h"
#include "tests/support/testing.h"

namespace {

namespace ps = kestrix::host::photoshop;
using kestrix::test::TempDir;

const std::string kPlugin = KESTRIX_BINARY_DIR "/bin/Kestrix.8bi";
constexpr int kWidth = 37;
constexpr int kHeight = 11;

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
    TempDir dir;
    ps::PhotoshopHost host(kPlugin);
    kestrix::test::forEachFfmpegDpxFile(dir.path(), kWidth, kHeight, [&](const std::string& path, const auto& f) {
        expectOpensAsFfmpegDecodes(host, path, f.bits > 8 ? 16 : 8, f.components);
    });
}

TEST(PhotoshopInterop, GraphicsMagickFilesOpenAsFfmpegDecodesThem) {
    TempDir dir;
    ps::PhotoshopHost host(kPlugin);
    kestrix::test::forEachGraphicsMagickDpxFile(dir.path(), kWidth, kHeight, [&](const std::string& path, int bits) {
        expectOpensAsFfmpegDecodes(host, path, bits > 8 ? 16 : 8, 3);
    });
}

}  // namespace
