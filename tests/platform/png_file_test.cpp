/*
 * Exercises the PNG reader and writer from both ends: images are written and read back, damaged or
 * foreign files are fed to the reader, and an outside program reads one written file. Tests that
 * touch files do so in a temporary directory of their own. Two groups of helpers supply special
 * input: claimingSize patches the header of a finished file, while writeRawPng lays out row
 * pointers and has writeRows drive libpng directly. Several refusals pin the exact message, so a
 * change of wording in the reader or writer shows up here. The last test alters process-wide
 * settings and has to put them back.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "hosts/common/png_file.h"
#include "tests/support/testing.h"

namespace {

using kestrix::png::Image;

// Covers the eight combinations of one to four channels with both depths. Width and height differ,
// so swapping them would show.
TEST(PngFile, RoundTripsEveryShape) {
    kestrix::test::TempDir dir;
    for (int channels = 1; channels <= 4; ++channels) {
        for (int depth : {8, 16}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(depth) + " bits");
            Image image;
            ASSERT_TRUE(image.reset(7, 5, channels, depth));
            const uint32_t max = depth == 8 ? 255 : 65535;
            // Spreads values over the whole range of the depth. At 8 bits, sample 2 is (2 * 7919 +
            // 13) % 256 = 235.
            for (size_t i = 0; i < image.sampleCount(); ++i)
                image.setSample(i, static_cast<uint16_t>((i * 7919u + 13u) % (max + 1)));
            image.setSample(0, 0);
            // Together with the zero before it, this puts both ends of the range in each image.
            // The remainder keeps the index valid even for an image of a single sample; here there
            // are at least 35, so it is 1.
            image.setSample(1 % image.sampleCount(), static_cast<uint16_t>(max));
            const std::string path = dir.file("i.png");
            std::string error;
            ASSERT_TRUE(kestrix::png::write(path, image, &error)) << error;
            Image back;
            ASSERT_TRUE(kestrix::png::read(path, back, &error)) << error;
            EXPECT_EQ(image.width, back.width);
            EXPECT_EQ(image.height, back.height);
            EXPECT_EQ(image.channels, back.channels);
            EXPECT_EQ(image.bitDepth, back.bitDepth);
            EXPECT_EQ(image.samples, back.samples);
            EXPECT_EQ(back.sample(1 % back.sampleCount()), max);
        }
    }
}

TEST(PngFile, SixteenBitSamplesAreBigEndianInTheFile) {
    kestrix::test::TempDir dir;
    Image image;
    ASSERT_TRUE(image.reset(1, 1, 1, 16));
    // The two bytes differ, so their order can be told apart in the output.
    image.setSample(0, 0x1234);
    ASSERT_TRUE(kestrix::png::write(dir.file("g.png"), image));
    // ImageMagick as the outside reader of the file.
    std::string out;
    // gray:- emits bare samples without a header, and od prints them as hex without offsets. The
    // expected text is therefore "12 34"; swapped bytes would give "34 12".
    ASSERT_EQ(0, kestrix::test::run(kestrix::test::imConvert() + " " + kestrix::test::shellQuote(dir.file("g.png")) +
                                       " -depth 16 -endian MSB gray:- | od -An -tx1",
                                   &out));
    EXPECT_NE(std::string::npos, out.find("12 34")) << out;
}

// An 8-bit sample set above its range is stored as 255.
TEST(PngFile, EightBitSamplesSaturate) {
    Image image;
    ASSERT_TRUE(image.reset(2, 1, 1, 8));
    // 256 is the first value that does not fit: plain truncation to a byte would store 0. The
    // neighbouring 254 shows that values within the range stay as they are.
    image.setSample(0, 256);
    image.setSample(1, 254);
    EXPECT_EQ(image.samples, (std::vector<uint8_t>{255, 254}));
}

TEST(PngFile, RefusesBadInput) {
    kestrix::test::TempDir dir;
    Image image;
    std::string error;
    EXPECT_FALSE(kestrix::png::read(dir.file("missing.png"), image, &error));
    EXPECT_EQ(error, "cannot open " + dir.file("missing.png"));
    // Starts like a PNG signature but departs from it at the fifth byte, so recognising the first
    // four bytes is not enough.
    kestrix::test::writeFile(dir.file("bad.png"), {0x89, 'P', 'N', 'G', 1, 2, 3});
    EXPECT_FALSE(kestrix::png::read(dir.file("bad.png"), image, &error));
    EXPECT_EQ(error, dir.file("bad.png") + " is not a PNG file");
    // An image that was never given a shape has nothing to write; the refusal must come without
    // leaving a file.
    Image empty;
    EXPECT_FALSE(kestrix::png::write(dir.file("e.png"), empty, &error));
    EXPECT_FALSE(std::filesystem::exists(dir.file("e.png")));
    // One case for each argument rule of reset: no zero side, at most four channels, and a depth
    // of 8 or 16.
    EXPECT_FALSE(image.reset(0, 1, 3, 8));
    EXPECT_FALSE(image.reset(1, 1, 5, 8));
    EXPECT_FALSE(image.reset(1, 1, 3, 12));
    EXPECT_EQ(kestrix::png::bufferSize(0xFFFFFFFF, 0xFFFFFFFF, 4, 16), 0u);  // past what a size_t holds
    // 3 * 2 pixels of 4 samples with 2 bytes each make 48. Zero is the answer for a size that
    // cannot be represented, as in the case before.
    EXPECT_EQ(kestrix::png::bufferSize(3, 2, 4, 16), 48u);
    // This overload takes the shape as loose arguments that never went through reset, so it has to
    // check channels and depth itself.
    EXPECT_FALSE(kestrix::png::write(dir.file("c.png"), image.samples.data(), 1, 1, 5, 8, &error));
    EXPECT_FALSE(kestrix::png::write(dir.file("c.png"), image.samples.data(), 1, 1, 3, 12, &error));

    // A signature followed by a broken header: libpng's reason after the path.
    std::vector<uint8_t> cut = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0};
    // The chunk announces 13 bytes of data but only one follows, so reading breaks off inside the
    // header, after the signature has been accepted.
    kestrix::test::writeFile(dir.file("cut.png"), cut);
    EXPECT_FALSE(kestrix::png::read(dir.file("cut.png"), image, &error));
    // rfind with position 0 matches only at the start, making this a prefix test. The next check
    // asks for some text after the prefix without pinning it, because that wording belongs to
    // libpng.
    EXPECT_EQ(error.rfind(dir.file("cut.png") + ": ", 0), 0u) << error;
    EXPECT_GT(error.size(), dir.file("cut.png").size() + 2) << error;
}

namespace {

// Bit-by-bit CRC-32 as PNG chunks use it: the register starts as all ones, takes bits lowest first
// and is inverted at the end.
uint32_t crc32Of(const uint8_t* bytes, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= bytes[i];
        // 0 - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
        // mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Stores v with its highest byte first, as PNG does: 100000 becomes 00 01 86 A0. The vector must
// already reach to at + 4; nothing is appended.
void putBig32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// `bytes` of a PNG file with its header's size changed (and its CRC with it).
std::vector<uint8_t> claimingSize(std::vector<uint8_t> bytes, uint32_t width, uint32_t height) {
    putBig32(bytes, 16, width);  // IHDR data follow the signature, length and type
    putBig32(bytes, 20, height);
    // The CRC covers the chunk's type and data, 4 + 13 = 17 bytes from offset 12, and is stored
    // right after them at 29. With the old CRC the header would be rejected for its checksum, and
    // the size check would not be what is tested.
    putBig32(bytes, 29, crc32Of(bytes.data() + 12, 17));
    return bytes;
}

}  // namespace

// A small file whose header claims a huge image is refused before anything is
// allocated for it; a file whose data do expand that far is read.
TEST(PngFile, HeadersClaimingMoreThanTheFileHoldsAreRefused) {
    kestrix::test::TempDir dir;
    Image small;
    ASSERT_TRUE(small.reset(3, 2, 4, 16));
    ASSERT_TRUE(kestrix::png::write(dir.file("small.png"), small));
    const std::vector<uint8_t> bytes = kestrix::test::readFile(dir.file("small.png"));
    // At 8 bytes a pixel the claims come to 80 GB, 3.2 GB and 1.44 MB, against 48 bytes of real
    // samples. The last one keeps the true width and is small enough to allocate, so a plain upper
    // limit on size would not catch it.
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{100000, 100000}, {20000, 20000}, {3, 60000}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const std::string path = dir.file("claims.png");
        kestrix::test::writeFile(path, claimingSize(bytes, w, h));
        Image image;
        std::string error;
        EXPECT_FALSE(kestrix::png::read(path, image, &error));
        EXPECT_EQ(error, path + ": the header claims more image than the file holds");
        EXPECT_TRUE(image.samples.empty());
    }

    // 16 MB of zeros compress about a thousandfold and still read.
    Image zeros;
    ASSERT_TRUE(zeros.reset(4096, 4096, 1, 8));
    ASSERT_TRUE(kestrix::png::write(dir.file("zeros.png"), zeros));
    // Makes sure the file really is an extreme case: 16,777,216 bytes in less than 65,536 is a
    // ratio above 256, which the size check must still let through.
    EXPECT_LT(std::filesystem::file_size(dir.file("zeros.png")), 64u * 1024u);
    Image back;
    std::string error;
    ASSERT_TRUE(kestrix::png::read(dir.file("zeros.png"), back, &error)) << error;
    EXPECT_EQ(back.samples, zeros.samples);
}

// A PNG written here with libpng itself, in the forms other programs write.
struct RawPng {
    uint32_t width, height;
    int colorType, bitDepth;
    bool interlaced;
    std::vector<png_color> palette;
    std::vector<png_byte> paletteAlpha;  // tRNS of a palette image
    int greyKey = -1;                    // tRNS colour key of a grey image
    std::vector<uint8_t> rows;           // packed rows as the file holds them
};

// Returns false when libpng reports an error. The file stays the caller's to close, and the row
// pointers are passed in so that no C++ object needing destruction is created here, where a
// longjmp would skip its destructor.
bool writeRows(FILE* f, const RawPng& p, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng's errors jump back to this point with a nonzero value, so this must be set up before
    // the calls below that can fail.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, p.width, p.height, p.bitDepth, p.colorType,
                 p.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be attached before png_write_info, which writes the chunks
    // that precede the image data.
    if (!p.palette.empty()) png_set_PLTE(png, info, p.palette.data(), static_cast<int>(p.palette.size()));
    if (!p.paletteAlpha.empty())
        png_set_tRNS(png, info, p.paletteAlpha.data(), static_cast<int>(p.paletteAlpha.size()), nullptr);
    png_color_16 key{};
    // For -1 this yields a meaningless 65535, but the key is only attached when greyKey is not
    // negative.
    key.gray = static_cast<png_uint_16>(p.greyKey);
    if (p.greyKey >= 0) png_set_tRNS(png, info, nullptr, 0, &key);
    png_write_info(png, info);
    // Takes complete rows and makes the Adam7 passes itself, so interlaced cases list their rows
    // in ordinary top-to-bottom order.
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Takes its own copy of p because libpng wants pointers to mutable rows. A failed ASSERT here
// returns from this helper only, not from the calling test.
void writeRawPng(const std::string& path, RawPng p) {
    // Rows are packed without padding, so the length follows from the total: 18 bytes over 3 rows
    // give 6 each.
    const size_t rowBytes = p.rows.size() / p.height;
    std::vector<png_bytep> rows(p.height);
    for (uint32_t y = 0; y < p.height; ++y) rows[y] = p.rows.data() + rowBytes * y;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const bool ok = writeRows(f, p, rows.data());
    // Closed before the result is asserted, so a failure does not leave the file open.
    std::fclose(f);
    ASSERT_TRUE(ok);
}

// Palette, low-depth grey, colour keys and interlacing, read as plain
// 8 or 16-bit samples.
TEST(PngFile, ReadsTheFormsOtherProgramsWrite) {
    kestrix::test::TempDir dir;
    // Indices 2, 0, 1 must come back as the third, first and second colour. In the transparent
    // case index 1 has alpha 128, while index 2 lies past the two alpha entries and so counts as
    // opaque, 255.
    const std::vector<png_color> palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    struct Case {
        const char* name;
        RawPng png;
        int channels, bitDepth;
        std::vector<uint16_t> samples;
    } cases[] = {
        {"palette", {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, palette, {}, -1, {2, 0, 1}}, 3, 8,
         {70, 80, 90, 10, 20, 30, 40, 50, 60}},
        {"palette with transparency", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, false, palette, {0, 128}, -1, {1, 2}}, 4, 8,
         {40, 50, 60, 128, 70, 80, 90, 255}},
        {"2-bit grey", {4, 1, PNG_COLOR_TYPE_GRAY, 2, false, {}, {}, -1, {0x1B}}, 1, 8, {0, 85, 170, 255}},
        {"grey with a colour key", {2, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, 7, {7, 9}}, 1, 8, {7, 9}},
        {"grey with alpha", {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}, -1, {1, 2, 3, 4}}, 2, 8,
         {1, 2, 3, 4}},
        {"interlaced 16-bit grey", {3, 3, PNG_COLOR_TYPE_GRAY, 16, true, {}, {}, -1,
                                    {0x00, 0x01, 0x12, 0x34, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x7F, 0xFF,
                                     0xAB, 0xCD, 0x01, 0x00, 0x00, 0x02}},
         1, 16, {0x0001, 0x1234, 0xFFFF, 0x8000, 0x0000, 0x7FFF, 0xABCD, 0x0100, 0x0002}},
    };
    // The byte 0x1B holds the 2-bit values 0, 1, 2, 3, which scale by 85 to 0, 85, 170, 255. The
    // colour key case expects a single channel: the key does not become alpha.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("raw.png");
        writeRawPng(path, c.png);
        Image image;
        std::string error;
        ASSERT_TRUE(kestrix::png::read(path, image, &error)) << error;
        EXPECT_EQ(image.width, c.png.width);
        EXPECT_EQ(image.height, c.png.height);
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.bitDepth, c.bitDepth);
        // Going through sample() gives plain numbers, so one comparison serves both depths.
        std::vector<uint16_t> values(image.sampleCount());
        for (size_t i = 0; i < values.size(); ++i) values[i] = image.sample(i);
        EXPECT_EQ(values, c.samples);
    }
}

// A write that fails part way says so and leaves no file behind; a name
// that is not a regular file is never removed.
TEST(PngFile, FailedWriteLeavesNoFile) {
    kestrix::test::TempDir dir;
    Image image;
    ASSERT_TRUE(image.reset(256, 256, 3, 16));
    // Noise that hardly compresses: the 393,216 bytes of samples must stay far above the limit set
    // below once deflated, or the write would succeed.
    for (size_t i = 0; i < image.sampleCount(); ++i) image.setSample(i, static_cast<uint16_t>(i * 2654435761u >> 7));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the size limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error instead, so this has to precede the lower limit.
    void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit drops; an unprivileged process could not raise a lowered hard limit
    // again.
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const std::string path = dir.file("big.png");
    const bool written = kestrix::png::write(path, image, &error);
    // Both settings apply to the whole process, so they are restored before anything is checked,
    // the limit first while the signal is still ignored.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "cannot write " + path);
    // symlink_status does not follow links, so any entry left under that name would be noticed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(path)));

    const std::string link = dir.file("full.png");
    // /dev/full opens normally but fails writes with a full-disk error. The cleanup after the
    // failure must spare the link.
    std::filesystem::create_symlink("/dev/full", link);
    EXPECT_FALSE(kestrix::png::write(link, image, &error));
    EXPECT_EQ(error, "cannot write " + link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
