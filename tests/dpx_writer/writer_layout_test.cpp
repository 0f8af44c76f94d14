// File layout: sizes, offsets, padding, header fields the writer sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numeric>

#include "tests/support/dpx_fixture.h"

namespace {

namespace fixture = kestrix::test::fixture;
using fixture::Layout;
using kestrix::test::MemoryOutStream;

// Writes small images through a Writer into a memory stream and checks the resulting bytes, the
// header record in memory and the refusals. The usual path is startFile, writeHeader, writeElement
// for each element, then finish, which puts the final offsets and file size into the header
// already written. The tests watch w.fileOffset, the running end of the data, next to the stream's
// own bytes, so a refused call can be seen to have changed neither. The pixels made here are the
// bytes 1 to 24: no two are equal and none is zero, so shifted lines and padding show.
std::vector<uint8_t> rgb4x2() {
    std::vector<uint8_t> v(24);
    std::iota(v.begin(), v.end(), uint8_t{1});
    return v;
}

// The expected size is written out for each case, not computed from the paddings by the test, so a
// mistake in the formula cannot hide.
struct LayoutCase {
    const char* name;
    uint32_t eol;
    uint32_t eoi;
    size_t fileSize;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class FileLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(FileLayout, SizesOffsetsAndPadding) {
    const LayoutCase& c = GetParam();
    MemoryOutStream out;
    dpx::Writer w;
    Layout setup = fixture::sized(4, 2);
    setup.endOfLinePadding = c.eol;
    setup.endOfImagePadding = c.eoi;
    fixture::startFile(w, out, setup);
    ASSERT_TRUE(w.writeHeader());
    // The caller's lines carry the same end-of-line gap, filled here with junk.
    std::vector<uint8_t> pixels = rgb4x2();
    std::vector<uint8_t> buffer;
    for (int k = 0; k < 2; ++k) {
        // A line is 4 RGB pixels of one byte per sample, 12 bytes, which already fills three
        // words; no hidden padding enters these sizes.
        buffer.insert(buffer.end(), pixels.begin() + 12 * k, pixels.begin() + 12 * (k + 1));
        buffer.insert(buffer.end(), c.eol, 0xEE);
    }
    ASSERT_TRUE(w.writeElement(0, buffer.data(), dpx::SampleType::UInt8));
    ASSERT_TRUE(w.finish());

    ASSERT_EQ(c.fileSize, out.bytes.size());
    EXPECT_EQ(0, std::memcmp(out.bytes.data(), "XPDS", 4));
    EXPECT_EQ(2048u, out.le32(4));                 // imageOffset
    EXPECT_EQ(c.fileSize, out.le32(16));           // fileSize
    EXPECT_EQ(2048u, out.le32(808));               // element 0 dataOffset
    // The element count, a 16-bit field put together low byte first.
    EXPECT_EQ(1, out.bytes[770] | out.bytes[771] << 8);
    for (int k = 0; k < 2; ++k) {
        // Lines start 12 + eol bytes apart: with a padding of 2 the second starts at 2048 + 14 =
        // 2062.
        const size_t at = 2048 + k * (12 + c.eol);
        EXPECT_EQ(0, std::memcmp(out.bytes.data() + at, pixels.data() + 12 * k, 12)) << "line " << k;
        // The file must hold zeros where the caller's buffer had 0xEE, so the writer skips the gap
        // and does not copy it.
        for (uint32_t p = 0; p < c.eol; ++p) EXPECT_EQ(0, out.bytes[at + 12 + p]);
    }
    // Image padding follows the last line's own padding and ends the file.
    for (size_t i = c.fileSize - c.eoi; i < c.fileSize; ++i) ASSERT_EQ(0, out.bytes[i]) << i;
}

// The sizes are the 2048-byte header, two lines and the image padding: bothPaddings gives 2048 + 2
// * (12 + 3) + 7 = 2085.
INSTANTIATE_TEST_SUITE_P(Writer, FileLayout,
                         testing::Values(LayoutCase{"plain", 0, 0, 2072}, LayoutCase{"imagePadding", 0, 100, 2172},
                                         LayoutCase{"linePadding", 2, 0, 2048 + 2 * 14},
                                         LayoutCase{"bothPaddings", 3, 7, 2048 + 2 * 15 + 7}),
                         [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// 8-bit lines that do not fill whole 32-bit words: with no end-of-line padding
// declared, each line ends on a word with zero bytes (the header still says 0),
// as ffmpeg and GraphicsMagick write and read them; declared padding is
// written as declared. Both routes.
TEST(Writer, EightBitLinesEndOnAWord) {
    // Five RGB pixels make 15 bytes. Without declared padding one zero byte fills the word, giving
    // 16; a declared 2 gives 17 and no further rounding.
    struct Case {
        uint32_t eol;
        bool bigEndian;
        size_t lineInFile;
    } cases[] = {{0, false, 16}, {0, true, 16}, {2, false, 17}, {2, true, 17}};
    for (const Case& c : cases) {
        SCOPED_TRACE("eol " + std::to_string(c.eol) + (c.bigEndian ? " big-endian" : ""));
        MemoryOutStream out;
        dpx::Writer w;
        Layout setup = fixture::sized(5, 2, c.bigEndian);
        setup.endOfLinePadding = c.eol;
        setup.endOfImagePadding = 3;
        fixture::startFile(w, out, setup);
        ASSERT_TRUE(w.writeHeader());
        std::vector<uint8_t> buffer;
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 15; ++i) buffer.push_back(static_cast<uint8_t>(1 + i + 15 * k));
            // The caller's gap follows the declared padding only. With 0 declared the lines are 15
            // bytes apart in the buffer though they take 16 in the file.
            buffer.insert(buffer.end(), c.eol, 0xEE);
        }
        ASSERT_TRUE(w.writeElement(0, buffer.data()));
        ASSERT_TRUE(w.finish());
        std::vector<uint8_t> expected;
        for (int k = 0; k < 2; ++k) {
            for (int i = 0; i < 15; ++i) expected.push_back(static_cast<uint8_t>(1 + i + 15 * k));
            expected.insert(expected.end(), c.lineInFile - 15, 0);
        }
        expected.insert(expected.end(), 3, 0);
        EXPECT_EQ(expected, out.afterHeader());
        // The word filling counts in fileSize: 2048 + 2 * 16 + 3 = 2083 with nothing declared,
        // 2085 with a padding of 2.
        EXPECT_EQ(2048 + 2 * c.lineInFile + 3, w.header.fileSize);
        EXPECT_EQ(c.eol, w.header.elements[0].endOfLinePadding);
    }
}

// An orientation stored into the header changes nothing of the data: the
// caller's lines are the stored ones, pixelsPerLine long (5 here, while the
// transposed picture is 4 wide), as the reader takes them. 12-bit packed luma
// lines of 5 and of 4 samples both take two words: the line length shows.
TEST(Writer, OrientationLeavesTheLinesAsStored) {
    for (uint16_t code : {4, 5, 7}) {
        SCOPED_TRACE(code);
        Layout stored = fixture::sized(5, 4);
        stored.descriptor = 6;
        stored.bitDepth = 12;
        stored.orientation = code;
        const std::vector<uint64_t> samples = fixture::randomSamples(stored, 4);
        MemoryOutStream out;
        dpx::Writer w;
        fixture::startFile(w, out, stored);
        // Set before writeHeader, so that the code also goes into the file.
        w.header.imageOrientation = code;
        uint64_t size = 0;
        ASSERT_TRUE(w.elementDataSize(0, size));
        // Four lines of two 4-byte words. Lines of 4 samples (48 bits) would also need two words
        // each, but there would be five of them.
        EXPECT_EQ(size, 4u * 2 * 4);
        std::vector<uint16_t> buffer;
        // The caller's buffer is 16-bit, so each 12-bit value is scaled up first and the writer
        // has to bring it back to the same 12 bits.
        for (uint64_t v : samples) buffer.push_back(static_cast<uint16_t>(fixture::widen16(12, v)));
        ASSERT_TRUE(w.writeHeader() && w.writeElement(0, buffer.data()) && w.finish());
        // The expected bytes come from the fixture's own packing of the raw samples, so the writer
        // is not checked against itself.
        EXPECT_EQ(out.afterHeader(), fixture::elementData(stored, samples));
    }
}

TEST(Writer, BigEndianFileHasSwappedFinalFields) {
    MemoryOutStream out;
    dpx::Writer w;
    // The last argument asks for the big-endian file.
    fixture::startFile(w, out, fixture::sized(4, 2, true));
    ASSERT_TRUE(w.writeHeader());
    std::vector<uint8_t> pixels = rgb4x2();
    ASSERT_TRUE(w.writeElement(0, pixels.data()));
    ASSERT_TRUE(w.finish());
    ASSERT_EQ(2072u, out.bytes.size());
    EXPECT_EQ(0, std::memcmp(out.bytes.data(), "SDPX", 4));
    EXPECT_EQ(2048u, out.be32(4));
    EXPECT_EQ(2072u, out.be32(16));
    EXPECT_EQ(2048u, out.be32(808));
    EXPECT_EQ(4u, out.be32(772));  // pixelsPerLine
    // 8-bit samples are never reordered.
    EXPECT_EQ(0, std::memcmp(out.bytes.data() + 2048, pixels.data(), 24));
    // The record in memory stays in machine order.
    EXPECT_EQ(2072u, w.header.fileSize);
    // The flag stays set after finish although the record's fields can be read directly.
    EXPECT_TRUE(w.header.requiresByteSwap());
}

TEST(Writer, OtherByteOrderTogglesEachCall) {
    dpx::Writer w;
    // Passing true switches the byte order instead of setting it: the first call turns swapping on
    // and the second turns it off again. Code that sets the file information twice must allow for
    // this.
    w.setFileInformation(nullptr, "x", nullptr, nullptr, nullptr, 0xFFFFFFFF, true);
    EXPECT_TRUE(w.header.requiresByteSwap());
    w.setFileInformation(nullptr, "x", nullptr, nullptr, nullptr, 0xFFFFFFFF, true);
    EXPECT_FALSE(w.header.requiresByteSwap());
}

TEST(Writer, FailingSeekBeforeHeader) {
    MemoryOutStream out;
    out.failSeeks = true;
    dpx::Writer w;
    fixture::startFile(w, out, fixture::sized(4, 2));
    EXPECT_FALSE(w.writeHeader());
    // fileOffset moves to 2048 only when the header has gone out, so a failed writeHeader leaves
    // the writer at its start.
    EXPECT_EQ(0u, w.fileOffset);
    EXPECT_TRUE(out.bytes.empty());
}

TEST(Writer, FileInformationTexts) {
    dpx::Writer w;
    // Five bytes, so the terminator is copied too.
    std::memcpy(w.header.project, "kept", 5);
    const std::string longName(150, 'n');
    w.setFileInformation(longName.c_str(), "2026:12:22:05:00:00UTC", nullptr, nullptr, "(c) us", 0xFFFFFFFF,
                         false);
    // A name of 150 characters is cut to the field's 100 and leaves no room for a terminator, so
    // the field must be read with an explicit length.
    EXPECT_EQ(std::string(100, 'n'), std::string(w.header.fileName, 100));
    // The date has 22 characters; the other two bytes of the field must be zero.
    EXPECT_EQ(std::string("2026:12:22:05:00:00UTC\0\0", 24), std::string(w.header.creationDate, 24));
    std::string creator(w.header.creator, 100);
    // A null creator gives the library's own name, while a null project, next, keeps what was
    // there.
    EXPECT_EQ(std::string("Kestrix DPX library") + std::string(100 - 19, '\0'), creator);
    EXPECT_STREQ("kept", w.header.project);
    EXPECT_STREQ("(c) us", w.header.copyright);
    EXPECT_EQ(0xFFFFFFFFu, w.header.encryptKey);

    w.setFileInformation(nullptr, nullptr, "kestrix-dpx", nullptr, nullptr, 7, false);
    EXPECT_EQ(std::string(100, 'n'), std::string(w.header.fileName, 100));  // null keeps the field
    EXPECT_STREQ("kestrix-dpx", w.header.creator);
    EXPECT_EQ(7u, w.header.encryptKey);
    // A null date takes the current time: year first, colons between the fields.
    EXPECT_EQ(':', w.header.creationDate[4]);
    // Only the separators are checked, since the time itself changes: in YYYY:MM:DD:hh:mm:ss the
    // first colon is at index 4 and the last at 16.
    EXPECT_EQ(':', w.header.creationDate[16]);
}

TEST(Writer, ImageSizeAndElementDefinition) {
    dpx::Writer w;
    w.setImageSize(1920, 1080);
    EXPECT_EQ(1920u, w.header.pixelsPerLine);
    EXPECT_EQ(1080u, w.header.linesPerElement);
    EXPECT_EQ(0, w.header.imageOrientation);
    // The count stays undefined until an element is defined.
    EXPECT_EQ(0xFFFF, w.header.numberOfElements);

    w.defineElement(0, 51, 10, 3, 3, 1, 0, 0, 0xFFFFFFFF, NAN, 0xFFFFFFFF, NAN, 0, 0);
    w.defineElement(8, 50, 8, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0);   // ignored
    w.defineElement(-1, 50, 8, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0);  // ignored
    // The two calls with an index outside 0 to 7 neither count nor touch element 0.
    EXPECT_EQ(1, w.header.numberOfElements);
    const dpx::ElementRecord& e = w.header.elements[0];
    EXPECT_EQ(51, e.descriptor);
    EXPECT_EQ(10, e.bitDepth);
    EXPECT_EQ(1, e.packing);
    EXPECT_EQ(0u, e.endOfLinePadding);
    // Defining an element gives it no place in the file; its offset is set when its data is
    // written.
    EXPECT_EQ(0xFFFFFFFFu, e.dataOffset);
    EXPECT_TRUE(std::isnan(e.lowQuantity));

    w.defineElement(1, 6, 16, 2, 2, 0, 5, 1, 0, 0.f, 65535, 1.f, 4, 8);
    EXPECT_EQ(2, w.header.numberOfElements);
    EXPECT_EQ(1, w.header.elements[1].encoding);  // any nonzero encoding is stored as 1
    EXPECT_EQ(8u, w.header.elements[1].endOfImagePadding);
}

TEST(Writer, RefusesWhatItCannotWrite) {
    MemoryOutStream out;
    dpx::Writer w;
    fixture::startFile(w, out, fixture::sized(4, 2));
    Layout rle;
    rle.encoding = 1;
    fixture::defineElement(w, 1, rle);
    Layout oneBit;
    oneBit.bitDepth = 1;
    fixture::defineElement(w, 2, oneBit);
    ASSERT_TRUE(w.writeHeader());
    const size_t headerBytes = out.bytes.size();
    // Room for 24 samples of up to eight bytes, so a caller type wider than the element never runs
    // past the buffer.
    std::vector<uint8_t> pixels(24 * 8);

    EXPECT_FALSE(w.writeElement(3, pixels.data()));  // never defined
    EXPECT_FALSE(w.writeElement(8, pixels.data()));
    EXPECT_FALSE(w.writeElement(-1, pixels.data(), dpx::SampleType::UInt8));
    EXPECT_FALSE(w.writeElementBytes(3, pixels.data(), 24));
    EXPECT_FALSE(w.writeElement(1, pixels.data()));  // run-length encoded
    EXPECT_FALSE(w.writeElement(2, pixels.data()));  // no 1-bit encoder
    EXPECT_FALSE(w.writeElement(0, pixels.data(), dpx::SampleType::UInt32));
    EXPECT_FALSE(w.writeElement(0, pixels.data(), static_cast<dpx::SampleType>(9)));
    // Each refusal must come before the first byte goes out, or a later element would start after
    // a partial one.
    EXPECT_EQ(headerBytes, out.bytes.size());
    EXPECT_EQ(2048u, w.fileOffset);
    // The offsets stay undefined too, so a refused element does not look written.
    EXPECT_EQ(0xFFFFFFFFu, w.header.imageOffset);
    EXPECT_EQ(0xFFFFFFFFu, w.header.elements[0].dataOffset);

    // The size is checked again at writeElement, so changing it after the header is still caught.
    w.setImageSize(0, 2);
    EXPECT_FALSE(w.writeElement(0, pixels.data()));
    EXPECT_EQ(headerBytes, out.bytes.size());
}

TEST(Writer, NeedsAStream) {
    dpx::Writer w;
    // Size and element are valid, which leaves the missing stream as the only reason to refuse.
    w.setImageSize(4, 2);
    fixture::defineElement(w, 0, Layout{});
    std::vector<uint8_t> pixels(24);
    EXPECT_FALSE(w.writeHeader());
    EXPECT_FALSE(w.writeElement(0, pixels.data()));
    EXPECT_FALSE(w.writeElementBytes(0, pixels.data(), 24));
    EXPECT_FALSE(w.finish());
}

// Offsets and fileSize are 32-bit: data that would end past 2^32 - 1 is refused
// before anything is written, never recorded at a wrapped offset.
TEST(Writer, RefusesDataPastTheLastOffset) {
    MemoryOutStream out;
    dpx::Writer w;
    fixture::startFile(w, out, fixture::sized(65536, 65536));  // 12 GiB of RGB bytes
    ASSERT_TRUE(w.writeHeader());
    // 64 bytes stand in for 12 GiB, so the refusal must be made from the computed size, before the
    // pixels are read.
    std::vector<uint8_t> small(64);
    EXPECT_FALSE(w.writeElement(0, small.data()));
    EXPECT_EQ(2048u, w.fileOffset);
    EXPECT_EQ(0xFFFFFFFFu, w.header.elements[0].dataOffset);
    EXPECT_EQ(2048u, out.bytes.size());

    // Exactly up to 2^32 - 1 is fine; one byte more is not.
    w.fileOffset = 0xFFFFFFFFu - 64;
    // From 2^32 - 65, adding 65 bytes would end at 2^32, one past the largest offset; the 64 bytes
    // below end exactly on it. Setting fileOffset by hand reaches the limit without gigabytes of
    // data.
    EXPECT_FALSE(w.writeElementBytes(0, small.data(), 65));
    EXPECT_EQ(0xFFFFFFFFu - 64, w.fileOffset);
    EXPECT_EQ(2048u, out.bytes.size());
    EXPECT_TRUE(w.writeElementBytes(0, small.data(), 64));
    EXPECT_EQ(0xFFFFFFFFu, w.fileOffset);
    EXPECT_EQ(0xFFFFFFFFu - 64, w.header.elements[0].dataOffset);

    // Padding counts toward the end too.
    dpx::Writer p;
    MemoryOutStream out2;
    Layout padded = fixture::sized(4, 2);
    // The true end is 2048 + 24 + 2^32 - 16, which in 32-bit arithmetic wraps to 2056 and would
    // look acceptable, so the sum has to be made in a wider type.
    padded.endOfImagePadding = 0xFFFFFFF0u;
    fixture::startFile(p, out2, padded);
    ASSERT_TRUE(p.writeHeader());
    std::vector<uint8_t> pixels(24);
    EXPECT_FALSE(p.writeElement(0, pixels.data()));
    EXPECT_EQ(2048u, out2.bytes.size());
}

TEST(Writer, ElementsPlacedInWritingOrder) {
    MemoryOutStream out;
    dpx::Writer w;
    fixture::startFile(w, out, fixture::sized(2, 1));
    Layout luma;
    luma.descriptor = 6;
    luma.bitDepth = 16;
    fixture::defineElement(w, 1, luma);
    fixture::defineElement(w, 2, luma);  // defined, never written
    Layout alpha;
    alpha.descriptor = 4;
    fixture::defineElement(w, 4, alpha);  // after a gap: not counted, still patched
    ASSERT_TRUE(w.writeHeader());
    const uint16_t y[2] = {0x1234, 0xABCD};
    const uint8_t rgb[6] = {1, 2, 3, 4, 5, 6};
    const uint8_t raw[3] = {9, 8, 7};
    // Data goes where fileOffset stands, whatever the index. Element 1 takes 4 bytes from 2048,
    // element 0 takes 8 from 2052, and the raw bytes of element 4 begin at 2060.
    ASSERT_TRUE(w.writeElement(1, y));
    ASSERT_TRUE(w.writeElement(0, rgb));
    // Raw bytes go out as given, with no filling to a word, so the file ends at 2063.
    ASSERT_TRUE(w.writeElementBytes(4, raw, 3));
    ASSERT_TRUE(w.finish());
    ASSERT_EQ(2048u + 4 + 8 + 3, out.bytes.size());
    EXPECT_EQ(2052u, out.le32(4));               // imageOffset: where element 0 went
    EXPECT_EQ(2052u, out.le32(808));             // element 0
    // Element records are 72 bytes apart in the header, so element n has its offset at 808 + 72 *
    // n.
    EXPECT_EQ(2048u, out.le32(808 + 72));        // element 1
    EXPECT_EQ(0xFFFFFFFFu, out.le32(808 + 144)); // element 2: never written
    EXPECT_EQ(2060u, out.le32(808 + 288));       // element 4
    // Elements 0, 1 and 2 are counted because they follow each other without a gap, including 2,
    // which has no data.
    EXPECT_EQ(3, out.bytes[770]);
    EXPECT_EQ(2063u, out.le32(16));
    // The 6-byte RGB line ends on a 32-bit word.
    const std::vector<uint8_t> expected = {0x34, 0x12, 0xCD, 0xAB, 1, 2, 3, 4, 5, 6, 0, 0, 9, 8, 7};
    EXPECT_EQ(expected, out.afterHeader());
}

TEST(Writer, UnfinishedFileKeepsResetValues) {
    MemoryOutStream out;
    dpx::Writer w;
    fixture::startFile(w, out, fixture::sized(4, 2));
    ASSERT_TRUE(w.writeHeader());
    std::vector<uint8_t> pixels = rgb4x2();
    ASSERT_TRUE(w.writeElement(0, pixels.data()));
    // Nothing in the stream's header is updated until finish, although the writer already knows
    // where the data went.
    EXPECT_EQ(0xFFFFFFFFu, out.le32(4));
    EXPECT_EQ(2052u, out.le32(16));
    EXPECT_EQ(0xFFFFFFFFu, out.le32(808));
    // The running end is right even so: 2048 + 24. The size in the unfinished header differs from
    // it.
    EXPECT_EQ(2072u, w.fileOffset);
}

// imageOffset is where element 0's data went, whichever call wrote it and
// whether it went first or after element 1.
TEST(Writer, ImageOffsetIsElementZerosOffset) {
    for (bool zeroFirst : {true, false})
        for (bool asBytes : {false, true}) {
            SCOPED_TRACE(std::string(zeroFirst ? "element 0 first" : "element 0 second") +
                         (asBytes ? ", as bytes" : ", as samples"));
            MemoryOutStream out;
            dpx::Writer w;
            fixture::startFile(w, out, fixture::sized(4, 2));
            Layout luma;
            luma.descriptor = 6;
            luma.bitDepth = 16;
            fixture::defineElement(w, 1, luma);
            ASSERT_TRUE(w.writeHeader());
            const std::vector<uint8_t> rgb = rgb4x2();
            const uint16_t y[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            auto zero = [&] {
                return asBytes ? w.writeElementBytes(0, rgb.data(), rgb.size()) : w.writeElement(0, rgb.data());
            };
            auto one = [&] { return asBytes ? w.writeElementBytes(1, y, sizeof y) : w.writeElement(1, y); };
            if (zeroFirst) {
                ASSERT_TRUE(zero());
                ASSERT_TRUE(one());
            } else {
                ASSERT_TRUE(one());
                ASSERT_TRUE(zero());
            }
            ASSERT_TRUE(w.finish());
            const uint32_t zeroAt = zeroFirst ? 2048 : 2048 + 16;
            EXPECT_EQ(zeroAt, out.le32(4));         // imageOffset
            EXPECT_EQ(zeroAt, out.le32(808));       // element 0
            EXPECT_EQ(zeroFirst ? 2048u + 24 : 2048u, out.le32(808 + 72));
            EXPECT_EQ(zeroAt, w.header.imageOffset);
        }
}

// An index outside 0 to 7 changes no byte of the header, and does not ask
// for a written header to be written again.
TEST(Writer, DefineElementOutsideTheRecords) {
    MemoryOutStream out;
    dpx::Writer w;
    fixture::startFile(w, out, fixture::sized(4, 2));
    ASSERT_TRUE(w.writeHeader());
    const dpx::HeaderRecord before = w.header;
    for (int index : {8, 9, -1, 1000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(index);
        w.defineElement(index, 6, 16, 2, 2, 0, 0, 0, 0, 0.0f, 65535, 1.0f, 0, 0);
        EXPECT_EQ(0, std::memcmp(&before, &w.header, sizeof before));
        EXPECT_EQ(dpx::WriterState::HeaderWritten, w.state());
    }
}

// Element 0 as bytes makes the same file as element 0 as samples; only the
// creation date, the time each was made, may differ.
TEST(Writer, ElementBytesMakeTheSameFile) {
    const std::vector<uint8_t> rgb = rgb4x2();
    auto write = [&](bool asBytes, const std::vector<uint8_t>& data) {
        MemoryOutStream out;
        dpx::Writer w;
        Layout setup = fixture::sized(4, 2, true);
        setup.endOfImagePadding = 0;
        w.setOutStream(&out);
        w.setFileInformation("same.dpx", nullptr, nullptr, nullptr, nullptr, 0xFFFFFFFF, true);
        w.setImageSize(4, 2);
        fixture::defineElement(w, 0, setup);
        EXPECT_TRUE(w.writeHeader());
        EXPECT_TRUE(asBytes ? w.writeElementBytes(0, data.data(), data.size()) : w.writeElement(0, data.data()));
        EXPECT_TRUE(w.finish());
        return out.bytes;
    };
    std::vector<uint8_t> samples = write(false, rgb);
    ASSERT_EQ(2048u + 24, samples.size());
    std::vector<uint8_t> bytes = write(true, std::vector<uint8_t>(samples.begin() + 2048, samples.end()));
    ASSERT_EQ(samples.size(), bytes.size());
    const size_t date = offsetof(dpx::HeaderRecord, creationDate);
    std::fill(samples.begin() + date, samples.begin() + date + 24, 0);
    std::fill(bytes.begin() + date, bytes.begin() + date + 24, 0);
    EXPECT_TRUE(samples == bytes);
    const std::vector<uint8_t> imageOffset(bytes.begin() + 4, bytes.begin() + 8);
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 8, 0}), imageOffset);  // 2048, big-endian
}

// Packing codes past method B name no layout at 10 and 12 bits: the reader
// would take them otherwise than any layout written, so the writer refuses
// them before anything is written (bytes given as they are are the caller's
// own). At 8 and 16 bits packing plays no part.
TEST(Writer, PackingsPastMethodBRefusedAtTenAndTwelveBits) {
    for (uint8_t depth : {10, 12, 8, 16})
        for (uint16_t packing : {3, 4, 7, 0xFFFF}) {
            SCOPED_TRACE(::testing::Message() << int(depth) << "/" << packing);
            const bool refused = depth == 10 || depth == 12;
            MemoryOutStream out;
            dpx::Writer w;
            Layout setup = fixture::sized(4, 2);
            setup.bitDepth = depth;
            setup.packing = packing;
            fixture::startFile(w, out, setup);
            uint64_t size = 0;
            EXPECT_EQ(!refused, w.elementDataSize(0, size));
            ASSERT_TRUE(w.writeHeader());
            const std::vector<uint16_t> samples(24, 0xABCD);
            EXPECT_EQ(!refused, w.writeElement(0, samples.data(), dpx::SampleType::UInt16));
            if (!refused) continue;
            EXPECT_EQ(2048u, out.bytes.size());
            EXPECT_EQ(2048u, w.fileOffset);
            EXPECT_EQ(0xFFFFFFFFu, w.header.elements[0].dataOffset);
            EXPECT_EQ(dpx::WriterState::HeaderWritten, w.state());
        }
}

}  // namespace
