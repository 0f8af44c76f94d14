#include <gtest/gtest.h>

#include "hosts/common/png_file.h"
#include "tests/support/testing.h"

namespace {

using kestrix_host::PngImage;

TEST(PngFile, RoundTripsEveryShape) {
    kestrix_test::TempDir dir;
    for (int channels = 1; channels <= 4; ++channels) {
        for (int depth : {8, 16}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(depth) + " bits");
            PngImage image;
            ASSERT_TRUE(image.reset(7, 5, channels, depth));
            const uint32_t max = depth == 8 ? 255 : 65535;
            for (size_t i = 0; i < image.samples.size(); ++i)
                image.samples[i] = static_cast<uint16_t>((i * 7919u + 13u) % (max + 1));
            image.samples[0] = 0;
            image.samples[1 % image.samples.size()] = static_cast<uint16_t>(max);
            const std::string path = dir.file("i.png");
            std::string error;
            ASSERT_TRUE(kestrix_host::writePng(path, image, &error)) << error;
            PngImage back;
            ASSERT_TRUE(kestrix_host::readPng(path, back, &error)) << error;
            EXPECT_EQ(image.width, back.width);
            EXPECT_EQ(image.height, back.height);
            EXPECT_EQ(image.channels, back.channels);
            EXPECT_EQ(image.bitDepth, back.bitDepth);
            EXPECT_EQ(image.samples, back.samples);
        }
    }
}

TEST(PngFile, SixteenBitSamplesAreBigEndianInTheFile) {
    kestrix_test::TempDir dir;
    PngImage image;
    ASSERT_TRUE(image.reset(1, 1, 1, 16));
    image.samples[0] = 0x1234;
    ASSERT_TRUE(kestrix_host::writePng(dir.file("g.png"), image));
    // ImageMagick as the outside reader of the file.
    std::string out;
    ASSERT_EQ(0, kestrix_test::run(kestrix_test::imConvert() + " " + kestrix_test::shellQuote(dir.file("g.png")) +
                                       " -depth 16 -endian MSB gray:- | od -An -tx1",
                                   &out));
    EXPECT_NE(std::string::npos, out.find("12 34")) << out;
}

TEST(PngFile, RefusesBadInput) {
    kestrix_test::TempDir dir;
    PngImage image;
    std::string error;
    EXPECT_FALSE(kestrix_host::readPng(dir.file("missing.png"), image, &error));
    kestrix_test::writeFile(dir.file("bad.png"), {0x89, 'P', 'N', 'G', 1, 2, 3});
    EXPECT_FALSE(kestrix_host::readPng(dir.file("bad.png"), image, &error));
    EXPECT_FALSE(error.empty());
    PngImage empty;
    EXPECT_FALSE(kestrix_host::writePng(dir.file("e.png"), empty, &error));
    EXPECT_FALSE(image.reset(0, 1, 3, 8));
    EXPECT_FALSE(image.reset(1, 1, 5, 8));
    EXPECT_FALSE(image.reset(1, 1, 3, 12));
}

}  // namespace
