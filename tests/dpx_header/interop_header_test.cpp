// Headers of DPX files written by ffmpeg, GraphicsMagick and ImageMagick,
// read with the library and checked against what each tool was asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "dpx/stream.h"
#include "tests/dpx_header/field_table.h"
#include "tests/support/memory_streams.h"
#include "tests/support/testing.h"

namespace {

using dpx::HeaderRecord;
using kestrix::test::shellQuote;

constexpr int kWidth = 21;
constexpr int kHeight = 11;

enum class Source { Rgb, Gray, Rgba };

// A 16-bit PPM, PGM or PAM image with a ramp in every channel.
std::string writeSource(const kestrix::test::TempDir& dir, Source source, int width, int height) {
    const int channels = source == Source::Gray ? 1 : source == Source::Rgb ? 3 : 4;
    std::string head;
    std::string path;
    if (source == Source::Rgba) {
        head = "P7\nWIDTH " + std::to_string(width) + "\nHEIGHT " + std::to_string(height) +
               "\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        path = dir.file("source.pam");
    } else {
        head = std::string(source == Source::Gray ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
               std::to_string(height) + "\n65535\n";
        path = dir.file(source == Source::Gray ? "source.pgm" : "source.ppm");
    }
    std::vector<uint8_t> bytes(head.begin(), head.end());
    for (int i = 0; i < width * height * channels; ++i) {
        const uint16_t v = static_cast<uint16_t>(i * 977 + 13);
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    }
    kestrix::test::writeFile(path, bytes);
    return path;
}

struct InteropCase {
    std::string name;       // test name
    std::string tool;       // "ffmpeg", "gm" or "im"
    std::string arguments;  // what the tool is asked to write
    Source source;
    uint8_t descriptor;
    uint8_t bitDepth;
    uint16_t packing;
    uint32_t dataOffset;    // where the tool puts the image data
    bool bigEndian;
    bool fileSizeExact;     // the tool's fileSize field is the file's length
};

// Names the case in test listings instead of its bytes.
void PrintTo(const InteropCase& c, std::ostream* os) { *os << c.name; }

std::string commandFor(const InteropCase& c, const std::string& in, const std::string& out) {
    if (c.tool == "ffmpeg") return kestrix::test::ffmpeg() + " -i " + shellQuote(in) + " " + c.arguments + " " + shellQuote(out);
    const std::string tool = c.tool == "gm" ? kestrix::test::gm() + " convert" : kestrix::test::imConvert();
    return tool + " " + shellQuote(in) + " " + c.arguments + " " + shellQuote(out);
}

std::vector<InteropCase> interopCases() {
    std::vector<InteropCase> cases = {
        // ffmpeg: image data at 1664; the byte order follows the pixel format, 8-bit is little-endian.
        {"ffmpeg_rgb48be", "ffmpeg", "-pix_fmt rgb48be", Source::Rgb, 50, 16, 0, 1664, true, true},
        {"ffmpeg_rgb48le", "ffmpeg", "-pix_fmt rgb48le", Source::Rgb, 50, 16, 0, 1664, false, true},
        {"ffmpeg_gbrp10le", "ffmpeg", "-pix_fmt gbrp10le", Source::Rgb, 50, 10, 1, 1664, false, true},
        {"ffmpeg_gbrp10be", "ffmpeg", "-pix_fmt gbrp10be", Source::Rgb, 50, 10, 1, 1664, true, true},
        {"ffmpeg_gbrp12le", "ffmpeg", "-pix_fmt gbrp12le", Source::Rgb, 50, 12, 1, 1664, false, true},
        {"ffmpeg_gbrp12be", "ffmpeg", "-pix_fmt gbrp12be", Source::Rgb, 50, 12, 1, 1664, true, true},
        {"ffmpeg_gray16be", "ffmpeg", "-pix_fmt gray16be", Source::Gray, 6, 16, 0, 1664, true, true},
        {"ffmpeg_gray16le", "ffmpeg", "-pix_fmt gray16le", Source::Gray, 6, 16, 0, 1664, false, true},
        {"ffmpeg_rgb24", "ffmpeg", "-pix_fmt rgb24", Source::Rgb, 50, 8, 0, 1664, false, true},
        {"ffmpeg_rgba", "ffmpeg", "-pix_fmt rgba", Source::Rgba, 51, 8, 0, 1664, false, true},
        {"ffmpeg_rgba64be", "ffmpeg", "-pix_fmt rgba64be", Source::Rgba, 51, 16, 0, 1664, true, true},
        {"ffmpeg_rgba64le", "ffmpeg", "-pix_fmt rgba64le", Source::Rgba, 51, 16, 0, 1664, false, true},
        // ImageMagick writes big-endian files with the data at 8192; its fileSize
        // field does not follow the depth, so it is not checked.
        {"im_depth10", "im", "-depth 10", Source::Rgb, 50, 10, 1, 8192, true, false},
        {"im_depth12", "im", "-depth 12", Source::Rgb, 50, 12, 1, 8192, true, false},
        {"im_depth16", "im", "-depth 16", Source::Rgb, 50, 16, 0, 8192, true, false},
        {"im_depth8", "im", "-depth 8", Source::Rgb, 50, 8, 0, 8192, true, false},
        {"im_gray_depth10", "im", "-depth 10", Source::Gray, 6, 10, 1, 8192, true, false},
        {"im_rgba_depth10", "im", "-depth 10", Source::Rgba, 51, 10, 1, 8192, true, false},
        // GraphicsMagick beyond the depth/packing/endian grid below.
        {"gm_depth16_MSB", "gm", "-depth 16 -endian MSB", Source::Rgb, 50, 16, 0, 8192, true, true},
        {"gm_depth16_LSB", "gm", "-depth 16 -endian LSB", Source::Rgb, 50, 16, 0, 8192, false, true},
        {"gm_depth8_LSB", "gm", "-depth 8 -endian LSB", Source::Rgb, 50, 8, 0, 8192, false, true},
        {"gm_rgba_depth12_MSB", "gm", "-depth 12 -endian MSB", Source::Rgba, 51, 12, 1, 8192, true, true},
        {"gm_gray_depth16_MSB", "gm", "-type Grayscale -depth 16 -endian MSB", Source::Gray, 6, 16, 0, 8192,
         true, true},
        // GraphicsMagick's fileSize of a 10-bit gray file is short of its length.
        {"gm_gray_depth10_LSB", "gm", "-colorspace Gray -depth 10 -endian LSB", Source::Gray, 6, 10, 1, 8192,
         false, false},
    };
    struct Packing { const char* method; uint16_t code; };
    for (int depth : {10, 12}) {
        for (Packing p : {Packing{"packed", 0}, Packing{"a", 1}, Packing{"b", 2}}) {
            for (const char* endian : {"MSB", "LSB"}) {
                const std::string d = std::to_string(depth);
                cases.push_back({"gm_depth" + d + "_" + p.method + "_" + endian, "gm",
                                 "-depth " + d + " -define dpx:packing-method=" + p.method + " -endian " + endian,
                                 Source::Rgb, 50, static_cast<uint8_t>(depth), p.code, 8192,
                                 std::string(endian) == "MSB", true});
            }
        }
    }
    return cases;
}

class InteropHeader : public ::testing::TestWithParam<InteropCase> {};

TEST_P(InteropHeader, ReadsWhatTheToolWasAskedToWrite) {
    const InteropCase& c = GetParam();
    kestrix::test::TempDir dir;
    const std::string source = writeSource(dir, c.source, kWidth, kHeight);
    const std::string path = dir.file("out.dpx");
    std::string log;
    ASSERT_EQ(0, kestrix::test::run(commandFor(c, source, path), &log)) << log;
    const std::vector<uint8_t> file = kestrix::test::readFile(path);
    ASSERT_GE(file.size(), 2048u);

    InStream in;
    ASSERT_TRUE(in.open(path.c_str()));
    HeaderRecord h;
    const bool read = h.readFrom(in);
    in.close();
    ASSERT_TRUE(read);

    EXPECT_EQ(c.bigEndian, h.requiresByteSwap());
    EXPECT_EQ(c.bigEndian ? dpx::kMagicSwapped : dpx::kMagicMachine, h.magic);
    EXPECT_EQ(uint32_t(kWidth), h.imageWidth());
    EXPECT_EQ(uint32_t(kHeight), h.imageHeight());
    EXPECT_EQ(uint32_t(kWidth), h.getPixelsPerLine());
    EXPECT_EQ(uint32_t(kHeight), h.getLinesPerElement());
    EXPECT_EQ(1, h.elementCount());
    EXPECT_EQ(c.descriptor, h.getDescriptor(0));
    EXPECT_EQ(c.descriptor == 50 ? 3 : c.descriptor == 51 ? 4 : 1, h.componentCount(0));
    EXPECT_EQ(c.bitDepth, h.getBitDepth(0));
    EXPECT_EQ(c.packing, h.getPacking(0));
    EXPECT_EQ(0, h.getEncoding(0));
    EXPECT_FALSE(h.isRunLengthEncoded(0));
    EXPECT_EQ(c.dataOffset, h.getDataOffset(0));
    EXPECT_EQ(c.dataOffset, h.getImageOffset());
    EXPECT_EQ(0u, h.endOfLinePaddingBytes(0));
    if (c.fileSizeExact) {
        EXPECT_EQ(file.size(), h.getFileSize());
    }

    // Where the data begin inside the header (ffmpeg's files), the pixels
    // there are no film or television fields.
    if (c.dataOffset < 2048) {
        char timeCode[12];
        h.timeCodeText(timeCode);
        EXPECT_STREQ("FF:FF:FF:FF", timeCode);
        EXPECT_TRUE(std::isnan(h.frameRate));
        EXPECT_TRUE(std::isnan(h.temporalFrameRate));
        EXPECT_EQ(0, h.slateInfo[0]);
        EXPECT_EQ(0, h.filmManufacturerId[0]);
    }

    // Written back in its own byte order, the record gives the file's first
    // 2048 bytes, but for R32 fields holding a NaN, which are written all ones,
    // and for image data inside the header, where each field is written
    // undefined: numbers all ones, texts and reserved bytes zero.
    std::vector<uint8_t> expected(file.begin(), file.begin() + 2048);
    for (const kestrix::test::dpx_header::FieldSpan& f : kestrix::test::dpx_header::floatFields()) {
        uint8_t* bytes = &expected[f.offset];
        const uint32_t bits = c.bigEndian ? uint32_t(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]
                                          : uint32_t(bytes[3]) << 24 | bytes[2] << 16 | bytes[1] << 8 | bytes[0];
        if ((bits & 0x7F800000) == 0x7F800000 && (bits & 0x007FFFFF) != 0) std::memset(bytes, 0xFF, 4);
    }
    for (const kestrix::test::dpx_header::LayoutField& f : kestrix::test::dpx_header::headerLayout())
        if (f.offset + f.size > c.dataOffset)
            std::memset(&expected[f.offset], kestrix::test::dpx_header::isNumber(f.type) ? 0xFF : 0, f.size);
    kestrix::test::MemoryOutStream out;
    ASSERT_TRUE(h.writeTo(out));
    EXPECT_EQ(expected, out.bytes);
}

INSTANTIATE_TEST_SUITE_P(Tools, InteropHeader, ::testing::ValuesIn(interopCases()),
                         [](const ::testing::TestParamInfo<InteropCase>& info) { return info.param.name; });

// ffmpeg puts the data at 1664, so a small image makes a file shorter than
// the 2048-byte header: it reads, with the header's bytes past the file's end
// undefined, as other readers take it.
TEST(InteropHeaderSize, FfmpegFilesShorterThanTheHeaderRead) {
    struct Case { const char* pixFmt; Source source; int width; int height; size_t size; };
    const Case cases[] = {
        {"rgb24", Source::Rgb, 16, 8, 2048},    // 384 bytes of data: exactly the header
        {"rgb24", Source::Rgb, 16, 7, 2000},
        {"rgb24", Source::Rgb, 5, 1, 1680},     // 15 bytes, padded to 16
        {"rgb24", Source::Rgb, 1, 3, 1676},
        {"gray", Source::Gray, kWidth, kHeight, 1664 + 24 * kHeight},
        {"gbrp10le", Source::Rgb, 8, 8, 1920},
        {"rgb48be", Source::Rgb, 4, 3, 1736},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pixFmt << " " << c.width << "x" << c.height);
        kestrix::test::TempDir dir;
        const std::string source = writeSource(dir, c.source, c.width, c.height);
        const std::string path = dir.file("small.dpx");
        std::string log;
        ASSERT_EQ(0, kestrix::test::run(kestrix::test::ffmpeg() + " -i " + shellQuote(source) + " -pix_fmt " +
                                           c.pixFmt + " " + shellQuote(path),
                                       &log))
            << log;
        EXPECT_EQ(c.size, kestrix::test::readFile(path).size());
        InStream in;
        ASSERT_TRUE(in.open(path.c_str()));
        HeaderRecord h;
        ASSERT_TRUE(h.readFrom(in));
        in.close();
        EXPECT_EQ(uint32_t(c.width), h.imageWidth());
        EXPECT_EQ(uint32_t(c.height), h.imageHeight());
        EXPECT_EQ(1664u, h.imageOffset);
        // From 1664 on, every field as a reset record holds it, but for the
        // video signal code, whose undefined value is 0xFF.
        HeaderRecord undefined;
        undefined.videoSignal = 0xFF;
        const auto* got = reinterpret_cast<const uint8_t*>(&h);
        const auto* want = reinterpret_cast<const uint8_t*>(&undefined);
        EXPECT_EQ(std::vector<uint8_t>(want + 1664, want + 2048), std::vector<uint8_t>(got + 1664, got + 2048));
    }
}

}  // namespace
