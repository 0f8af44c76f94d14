// Reader queries: what decodes, how large a region's buffer is, and why a
// call returned false. Every answer is checked against what the decode does.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dpx/read_error.h"
#include "dpx/reader.h"
#include "tests/support/dpx_fixture.h"
#include "tests/dpx_reader/reader_support.h"

using dpx::ReadError;
using dpx::Region;
using dpx::SampleType;
using namespace kestrix::test::fixture;

namespace {

// Nothing ties this list to the enum, so a sample type left out of it is silently skipped by the
// sweep below.
const SampleType kTypes[] = {SampleType::UInt8, SampleType::UInt16, SampleType::UInt32, SampleType::Float32,
                             SampleType::Float64};

// A reader with the header of `bytes` loaded.
struct Loaded {
    // The load's result is kept and not asserted, because gtest's ASSERT macros return a void and
    // cannot stand in a constructor. Tests check loaded before they use the reader.
    explicit Loaded(std::vector<uint8_t> bytes) : stream(std::move(bytes)) {
        reader.attachStream(&stream);
        loaded = reader.loadHeader();
    }
    // Declared before reader, so it is constructed first and destroyed last: the reader is given
    // this member's address in the constructor and must not outlive it.
    MemoryInStream stream;
    dpx::Reader reader;
    bool loaded;
};

// A stream that refuses every seek after the header has been read.
class RefusingSeekStream : public MemoryInStream {
public:
    using MemoryInStream::MemoryInStream;
    // The offset alone decides. A seek to 0 goes through from whatever origin, so loadHeader can
    // succeed, and any other offset is refused, which is what the first seek to the samples meets.
    bool seek(int32_t offset, SeekOrigin origin) override {
        return offset == 0 ? MemoryInStream::seek(offset, origin) : false;
    }
};

// Builds a file from random samples with a fixed seed, so each run sees the same bytes. A null
// edit leaves the header as the layout made it.
std::vector<uint8_t> fileWith(const Layout& l, void (*edit)(dpx::HeaderRecord&)) {
    const auto data = elementData(l, randomSamples(l, 3));
    dpx::HeaderRecord h = header(l, data.size());
    // Runs after the samples have been laid out, so an edit changes what the header claims and not
    // the data bytes. The tests use this to make the two disagree.
    if (edit) edit(h);
    return file(h, data);
}

}  // namespace

// Every depth, packing and sample type that has a decoder: canDecode says yes,
// and a decode into a buffer of exactly regionBufferSize bytes fills it with
// the right samples and writes nothing past it.
TEST(ReaderQueries, EveryDecodableDepthPackingAndType) {
    struct Depth {
        uint8_t depth;
        uint16_t packing;
    } depths[] = {{8, 0},  {10, 0}, {10, 1}, {10, 2}, {12, 0}, {12, 1},
                  {12, 2}, {16, 0}, {32, 0}, {64, 0}, {8, 5},  {16, 3}};
    // Twelve depth entries by five types make 60 files, each decoded once.
    for (const Depth& d : depths) {
        for (SampleType type : kTypes) {
            SCOPED_TRACE(::testing::Message() << int(d.depth) << "/" << d.packing << " as " << int(type));
            Layout l;
            l.bitDepth = d.depth;
            // For 8 and 16 bits the samples are written with packing 0 while the header below gets
            // the table's value. {8, 5} and {16, 3} therefore show that packing has no say at
            // these depths.
            l.packing = d.depth == 8 || d.depth == 16 ? 0 : d.packing;
            l.width = 7;
            l.height = 4;
            const bool integer = d.depth <= 16;
            // The fixture's expected() models integer samples only. All-zero bits are 0.0 in both
            // floating-point depths and convert to zero bytes in every type, so they can be
            // checked without it.
            std::vector<uint64_t> samples = integer ? randomSamples(l, 9) : std::vector<uint64_t>(7 * 4 * 3, 0);
            const auto data = elementData(l, samples);
            dpx::HeaderRecord h = header(l, data.size());
            h.elements[0].packing = d.packing;
            Loaded f(file(h, data));
            ASSERT_TRUE(f.loaded);
            EXPECT_TRUE(f.reader.canDecode(0, type));
            EXPECT_EQ(f.reader.lastError(), ReadError::None);

            Region r{5, 3, 1, 1};  // corners swapped: regionBufferSize leaves them
            uint64_t bytes = 0;
            ASSERT_TRUE(f.reader.regionBufferSize(0, r, type, bytes));
            EXPECT_EQ(r.left, 5);
            EXPECT_EQ(r.bottom, 1);
            // Columns 1-5 and rows 1-3 of three components are 5 x 3 x 3 = 45 samples: 45 bytes as
            // UInt8, 360 as Float64.
            EXPECT_EQ(bytes, 5u * 3u * 3u * typeSize(type));

            // The last 16 bytes are a guard: they must still be 0xCD after a decode that was given
            // exactly the size reported.
            std::vector<uint8_t> out(bytes + 16, 0xCD);
            // Unlike regionBufferSize, this call puts the corners of r in order. expected() below
            // depends on it, as its row loop from top 3 to bottom 1 would otherwise never run.
            ASSERT_TRUE(f.reader.decodeRegion(out.data(), type, r, 50));
            EXPECT_EQ(f.reader.lastError(), ReadError::None);
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + bytes, out.end()), std::vector<uint8_t>(16, 0xCD));
            if (integer) {
                EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + bytes), expected(l, samples, type, r));
            } else {
                EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + bytes), std::vector<uint8_t>(bytes, 0));
            }
        }
    }
}

// Indexes outside 0-7 name no element. (The refusals of depths, packings,
// encoding and types are in reader_test.cpp, ReaderErrors.RefusedBeforeReading.)
TEST(ReaderQueries, IndexesOutsideTheElements) {
    Loaded f(fileWith(Layout{}, nullptr));
    // The nearest index on either side of the range, and the most negative one, where negating or
    // subtracting before the check would overflow.
    for (int32_t index : {-1, 8, std::numeric_limits<int32_t>::min()}) {
        EXPECT_FALSE(f.reader.canDecode(index, SampleType::UInt8));
        EXPECT_EQ(f.reader.lastError(), ReadError::NoSuchElement);
        uint64_t bytes;
        EXPECT_FALSE(f.reader.regionBufferSize(index, Region{0, 0, 0, 0}, SampleType::UInt8, bytes));
        EXPECT_EQ(f.reader.lastError(), ReadError::NoSuchElement);
    }
}

// regionBufferSize: columns x rows x components x sample size, in 64 bits,
// and false for regions outside the image or sizes past 2^64 - 1.
TEST(ReaderQueries, RegionBufferSizes) {
    // The largest coordinate a Region can hold. Corners 0 and kMax span 2^31 columns, so the
    // biggest case below asks for 2^62 pixels of 64 bytes, or 2^68 bytes.
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* name;
        uint8_t descriptor;  // 6: 1 component, 50: 3, 51: 4, 156: 8
        uint32_t width, height;
        // With 4 and 5 the region is held against an image with its sides exchanged. A header of 4
        // by 3 then has columns 0-2 and rows 0-3, so {0, 0, 2, 3} fits and a right edge of 3 does
        // not.
        uint16_t orientation;
        Region region;
        SampleType type;
        bool ok;
        // Compared only where ok is true; the zeros in the refused rows are filler.
        uint64_t bytes;
        ReadError reason;
    } cases[] = {
        {"one pixel", 50, 4, 3, 0, {0, 0, 0, 0}, SampleType::UInt8, true, 3, ReadError::None},
        {"whole RGBA image", 51, 4, 3, 0, {0, 0, 3, 2}, SampleType::Float64, true, 4 * 3 * 4 * 8, ReadError::None},
        {"swapped corners", 6, 4, 3, 0, {3, 2, 1, 0}, SampleType::UInt16, true, 3 * 3 * 2, ReadError::None},
        {"transposed orientation", 50, 4, 3, 4, {0, 0, 2, 3}, SampleType::UInt32, true, 3 * 4 * 3 * 4,
         ReadError::None},
        {"right outside", 50, 4, 3, 0, {0, 0, 4, 0}, SampleType::UInt8, false, 0, ReadError::RegionOutsideImage},
        {"bottom outside", 50, 4, 3, 0, {0, 0, 3, 3}, SampleType::UInt8, false, 0, ReadError::RegionOutsideImage},
        {"negative left", 50, 4, 3, 0, {-1, 0, 2, 0}, SampleType::UInt8, false, 0, ReadError::RegionOutsideImage},
        {"negative after swap", 50, 4, 3, 0, {2, 0, -3, 0}, SampleType::UInt8, false, 0,
         ReadError::RegionOutsideImage},
        {"transposed, outside", 50, 4, 3, 5, {0, 0, 3, 0}, SampleType::UInt8, false, 0,
         ReadError::RegionOutsideImage},
        {"empty image", 50, 0, 3, 0, {0, 0, 0, 0}, SampleType::UInt8, false, 0, ReadError::RegionOutsideImage},
        {"type outside 0-4", 50, 4, 3, 0, {0, 0, 0, 0}, static_cast<SampleType>(7), false, 0,
         ReadError::InvalidArgument},
        // 2^31 x 2^31 samples: 3 bytes a pixel fit in 64 bits, 4 do not.
        {"largest that fits", 50, 0x80000000u, 0x80000000u, 0, {0, 0, kMax, kMax}, SampleType::UInt8, true,
         uint64_t(3) << 62, ReadError::None},
        {"one component more", 51, 0x80000000u, 0x80000000u, 0, {0, 0, kMax, kMax}, SampleType::UInt8, false, 0,
         ReadError::SizeTooLarge},
        {"8 components of 8 bytes", 156, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, {0, 0, kMax, kMax}, SampleType::Float64,
         false, 0, ReadError::SizeTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        l.descriptor = c.descriptor;
        // The layout stays at one pixel and the sizes go into the header alone. The query answers
        // from the header, so an image of 2^31 by 2^31 needs no sample data at all.
        l.width = 1;
        l.height = 1;
        dpx::HeaderRecord h = header(l, 0);
        h.pixelsPerLine = c.width;
        h.linesPerElement = c.height;
        h.imageOrientation = c.orientation;
        Loaded f(file(h, {}));
        ASSERT_TRUE(f.loaded);
        // A value that no case expects, so a write on the failing path would show.
        uint64_t bytes = 12345;
        EXPECT_EQ(f.reader.regionBufferSize(0, c.region, c.type, bytes), c.ok);
        EXPECT_EQ(f.reader.lastError(), c.reason);
        EXPECT_EQ(bytes, c.ok ? c.bytes : 12345u);  // untouched on failure
    }
}

// loadHeader's reasons.
TEST(ReaderQueries, HeaderReasons) {
    Layout l;
    const std::vector<uint8_t> good = fileWith(l, nullptr);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // The byte position from which the stream's reads fail; UINT64_MAX means they never do.
        uint64_t failFrom;
        bool ok;
        // How far the bytes reach decides the reason. No bytes, or two of the magic, give NotDpx;
        // a recognised file cut at 1000 or 2000 gives DataPastEndOfFile; a failing stream gives
        // StreamFailed although its bytes are complete.
        ReadError reason;
    } cases[] = {
        {"a DPX file", good, UINT64_MAX, true, ReadError::None},
        {"text", std::vector<uint8_t>(4096, 'x'), UINT64_MAX, false, ReadError::NotDpx},
        {"empty", {}, UINT64_MAX, false, ReadError::NotDpx},
        {"two bytes of a magic", {good[0], good[1]}, UINT64_MAX, false, ReadError::NotDpx},
        {"header cut at 1000 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 1000), UINT64_MAX, false,
         ReadError::DataPastEndOfFile},
        {"stream fails at byte 100", good, 100, false, ReadError::StreamFailed},
        {"stream fails at byte 1800", good, 1800, false, ReadError::StreamFailed},
        {"header cut at 2000 bytes, data at 2048", std::vector<uint8_t>(good.begin(), good.begin() + 2000),
         UINT64_MAX, false, ReadError::DataPastEndOfFile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryInStream stream(c.bytes);
        // Must be set before loadHeader, which is the call expected to run into it.
        stream.failFrom = c.failFrom;
        dpx::Reader reader;
        reader.attachStream(&stream);
        EXPECT_EQ(reader.loadHeader(), c.ok);
        EXPECT_EQ(reader.lastError(), c.reason);
    }
    // Loading before any attachStream is an ordinary failure with a reason of its own.
    dpx::Reader unattached;
    EXPECT_FALSE(unattached.loadHeader());
    EXPECT_EQ(unattached.lastError(), ReadError::NoStream);
}

// The decode's reasons when reading fails or the call is wrong, on both
// routes (16-bit as UInt16 full width reads whole rows; as UInt8 row by row).
TEST(ReaderQueries, DecodeReasons) {
    Layout l;
    l.bitDepth = 16;
    l.width = 6;
    l.height = 4;
    const std::vector<uint8_t> good = fileWith(l, nullptr);
    std::vector<uint8_t> cut = good;
    // The header is unaffected by the lost byte, so loading still succeeds and the shortage is
    // found only by the decode.
    cut.resize(cut.size() - 1);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t failFrom;
        ReadError reason;
    } cases[] = {
        {"a complete file", good, UINT64_MAX, ReadError::None},
        {"last byte missing", cut, UINT64_MAX, ReadError::DataPastEndOfFile},
        {"stream fails inside the data", good, 2048 + 20, ReadError::StreamFailed},
        {"data at an unreachable offset",
         fileWith(l, [](dpx::HeaderRecord& h) { h.elements[0].dataOffset = 0xFFFFFFF0u; }), UINT64_MAX,
         ReadError::DataPastEndOfFile},
        {"data past the end", fileWith(l, [](dpx::HeaderRecord& h) { h.elements[0].dataOffset = 100000; }),
         UINT64_MAX, ReadError::DataPastEndOfFile},
        {"line 2 beyond reach",
         fileWith(l, [](dpx::HeaderRecord& h) { h.elements[0].endOfLinePadding = 0xC0000000u; }), UINT64_MAX,
         ReadError::DataPastEndOfFile},
    };
    for (const Case& c : cases) {
        for (SampleType type : {SampleType::UInt16, SampleType::UInt8}) {
            SCOPED_TRACE(::testing::Message() << c.name << " as " << int(type));
            MemoryInStream stream(c.bytes);
            stream.failFrom = c.failFrom;
            dpx::Reader reader;
            reader.attachStream(&stream);
            ASSERT_TRUE(reader.loadHeader());
            // Sized for UInt16, 144 bytes; the UInt8 pass fills the first 72.
            std::vector<uint8_t> out(6 * 4 * 3 * 2);
            EXPECT_EQ(reader.decodeImage(out.data(), type, 50), c.reason == ReadError::None);
            EXPECT_EQ(reader.lastError(), c.reason);
        }
    }

    // A stream that refuses the seek to the data.
    for (SampleType type : {SampleType::UInt16, SampleType::UInt8}) {
        RefusingSeekStream stream(good);
        dpx::Reader reader;
        reader.attachStream(&stream);
        ASSERT_TRUE(reader.loadHeader());
        std::vector<uint8_t> out(6 * 4 * 3 * 2);
        // The data is all there, so a refused seek has to be told apart from a short file.
        EXPECT_FALSE(reader.decodeImage(out.data(), type, 50));
        EXPECT_EQ(reader.lastError(), ReadError::StreamFailed);
    }

    // Wrong calls, and a success after them clears the reason.
    Loaded f(good);
    ASSERT_TRUE(f.loaded);
    std::vector<uint8_t> out(6 * 4 * 3 * 2);
    Region r{0, 0, 5, 3};
    EXPECT_FALSE(f.reader.decodeRegion(nullptr, SampleType::UInt16, r, 50));
    EXPECT_EQ(f.reader.lastError(), ReadError::InvalidArgument);
    EXPECT_FALSE(f.reader.decodeRegion(out.data(), SampleType::UInt16, r, 51));
    EXPECT_EQ(f.reader.lastError(), ReadError::NoSuchElement);
    // The lookup reports through its return value and the reason alike: -1 and NoSuchElement.
    EXPECT_EQ(f.reader.findElement(51), -1);
    EXPECT_EQ(f.reader.lastError(), ReadError::NoSuchElement);
    // Columns run from 0 to 5, so a right edge of 6 is one too many.
    Region outside{0, 0, 6, 3};
    EXPECT_FALSE(f.reader.decodeRegion(out.data(), SampleType::UInt16, outside, 50));
    EXPECT_EQ(f.reader.lastError(), ReadError::RegionOutsideImage);
    EXPECT_FALSE(f.reader.decodeElementImage(1, out.data()));  // unused element
    EXPECT_EQ(f.reader.lastError(), ReadError::NoSuchElement);
    EXPECT_FALSE(f.reader.decodeElementRegion(8, out.data(), r));
    EXPECT_EQ(f.reader.lastError(), ReadError::NoSuchElement);
    EXPECT_EQ(f.reader.findElement(50), 0);
    EXPECT_EQ(f.reader.lastError(), ReadError::None);
    // Puts a failure back in place. Without it the None checked below could be left over from
    // findElement and would say nothing about the decode.
    EXPECT_FALSE(f.reader.decodeRegion(nullptr, SampleType::UInt16, r, 50));
    EXPECT_TRUE(f.reader.decodeElementImage(0, out.data()));
    EXPECT_EQ(f.reader.lastError(), ReadError::None);

    // Comes last for f, because the reader cannot decode again until another stream is attached.
    f.reader.attachStream(nullptr);
    EXPECT_FALSE(f.reader.decodeRegion(out.data(), SampleType::UInt16, r, 50));
    EXPECT_EQ(f.reader.lastError(), ReadError::NoStream);

    // An empty image has no region to decode.
    Loaded empty(fileWith(l, [](dpx::HeaderRecord& h) { h.linesPerElement = 0; }));
    ASSERT_TRUE(empty.loaded);
    // A header with zero lines loads without complaint; it is the decode that finds no row to
    // deliver and refuses.
    EXPECT_FALSE(empty.reader.decodeImage(out.data(), SampleType::UInt16, 50));
    EXPECT_EQ(empty.reader.lastError(), ReadError::RegionOutsideImage);
}

// loadUserData takes its length from the public header at each call, so the test changes userSize
// between calls to move from failure to success on the same reader.
TEST(ReaderQueries, UserDataReasons) {
    Layout l;
    const auto data = elementData(l, randomSamples(l, 1));
    dpx::HeaderRecord h = header(l, data.size());
    h.userSize = 64;  // more than the file holds after the header
    Loaded f(file(h, data));
    ASSERT_TRUE(f.loaded);
    std::vector<uint8_t> out(64);
    EXPECT_FALSE(f.reader.loadUserData(out.data()));
    EXPECT_EQ(f.reader.lastError(), ReadError::DataPastEndOfFile);
    // A null buffer is refused here because userSize is 64; a size of 0 needs no buffer.
    EXPECT_FALSE(f.reader.loadUserData(nullptr));
    EXPECT_EQ(f.reader.lastError(), ReadError::InvalidArgument);
    // Two bytes do exist after the header, since the element's data follows it.
    f.reader.header.userSize = 2;
    EXPECT_TRUE(f.reader.loadUserData(out.data()));
    EXPECT_EQ(f.reader.lastError(), ReadError::None);
}

// Every reason has its own text; values outside the list have one too.
TEST(ReaderQueries, ReasonTexts) {
    // Kept by hand: a reason added to the enum is not checked for a distinct text until it is
    // listed here.
    const ReadError all[] = {ReadError::None,
                             ReadError::NoStream,
                             ReadError::InvalidArgument,
                             ReadError::NotDpx,
                             ReadError::NoSuchElement,
                             ReadError::RunLengthEncoded,
                             ReadError::UnsupportedDepthOrPacking,
                             ReadError::RegionOutsideImage,
                             ReadError::SizeTooLarge,
                             ReadError::DataPastEndOfFile,
                             ReadError::NoDataOffset,
                             ReadError::OutOfMemory,
                             ReadError::StreamFailed};
    std::vector<std::string> texts;
    for (ReadError e : all) {
        // Copied into a string so that the comparison below is between characters and not between
        // pointers.
        const std::string text = dpx::readErrorText(e);
        EXPECT_FALSE(text.empty());
        // Compares with the earlier texts only, which still meets each pair once.
        for (const std::string& other : texts) EXPECT_NE(text, other);
        texts.push_back(text);
    }
    EXPECT_STREQ(dpx::readErrorText(ReadError::RunLengthEncoded), "run-length encoded");
    EXPECT_STREQ(dpx::readErrorText(ReadError::NotDpx), "not a DPX file");
    EXPECT_STREQ(dpx::readErrorText(static_cast<ReadError>(99)), "unknown error");
}
