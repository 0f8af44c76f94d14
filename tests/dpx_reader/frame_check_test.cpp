// Reader::checkFrame: the size rule every host applies before it allocates a
// frame. Absurd headers are refused by what they claim, short files by the
// one byte they lack.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "dpx/limits.h"
#include "dpx/read_error.h"
#include "dpx/reader.h"
#include "tests/support/dpx_fixture.h"

using dpx::ReadError;
using dpx::SampleType;
using namespace kestrix::test::fixture;

namespace {

// Each check builds a DPX file in memory, loads it with a fresh reader and keeps what checkFrame
// returned, the error it left and the size it reported. The refusal table edits only the header of
// a small valid file, so the header's claims and the stored data disagree. Other tests remove a
// single byte from complete files, or ask for elements and types that do not exist. Together they
// fix both the reasons for a refusal and which reason wins when several apply.
struct Checked {
    bool ok;
    ReadError why;
    uint64_t bytes;
};

// The stream is declared before the reader, so it is destroyed after the reader that points to it.
// Loading has to succeed even for absurd headers, since it is checkFrame that must refuse them.
Checked check(std::vector<uint8_t> bytes, SampleType type, int32_t element = 0) {
    MemoryInStream stream(std::move(bytes));
    dpx::Reader reader;
    reader.attachStream(&stream);
    EXPECT_TRUE(reader.loadHeader());
    // An arbitrary marker: if it is still there after a refusal, checkFrame left the caller's size
    // alone.
    uint64_t size = 12345;
    const bool ok = reader.checkFrame(element, type, size);
    return {ok, reader.lastError(), size};
}

// A small 8-bit RGB file whose header is then changed.
std::vector<uint8_t> edited(const std::function<void(dpx::HeaderRecord&)>& edit, Layout l = sized(4, 3)) {
    // The samples come from the unedited layout, so with the default 4 x 3 RGB the file holds 36
    // data bytes whatever the edited header claims.
    return file(l, rampSamples(l), edit);
}

}  // namespace

TEST(FrameCheck, AbsurdAndShortHeadersAreRefused) {
    struct Case {
        const char* name;
        std::function<void(dpx::HeaderRecord&)> edit;
        SampleType type;
        ReadError why;
    };
    // The float64 row multiplies out to more than 64 bits can hold, so a plain uint64_t product
    // would wrap. The rows with several faults also pin the order of the checks.
    const Case cases[] = {
        {"2^31 x 2^31", [](dpx::HeaderRecord& h) { h.pixelsPerLine = h.linesPerElement = 0x80000000u; },
         SampleType::UInt8, ReadError::SizeTooLarge},
        {"2^32-1 squared in float64",
         [](dpx::HeaderRecord& h) { h.pixelsPerLine = h.linesPerElement = 0xFFFFFFFFu; }, SampleType::Float64,
         ReadError::SizeTooLarge},
        // 65536 x 43691 x 3 bytes is 262144 bytes past 8 GiB.
        {"just over the largest frame",
         [](dpx::HeaderRecord& h) {
             h.pixelsPerLine = 65536;
             h.linesPerElement = 43691;
         },
         SampleType::UInt8, ReadError::SizeTooLarge},
        // 65536 x 32768 RGBA bytes are exactly 8 GiB: that passes the size
        // rule, and the small file lacks the data.
        {"the largest frame, data missing",
         [](dpx::HeaderRecord& h) {
             h.elements[0].descriptor = 51;
             h.pixelsPerLine = 65536;
             h.linesPerElement = 32768;
         },
         SampleType::UInt8, ReadError::DataPastEndOfFile},
        {"the largest frame doubled by its type",
         [](dpx::HeaderRecord& h) {
             // The stored samples are still 8-bit; only the requested type doubles the frame, to
             // 16 GiB. The limit thus applies to the decoded size, not to the bytes in the file.
             h.elements[0].descriptor = 51;
             h.pixelsPerLine = 65536;
             h.linesPerElement = 32768;
         },
         SampleType::UInt16, ReadError::SizeTooLarge},
        {"no columns", [](dpx::HeaderRecord& h) { h.pixelsPerLine = 0; }, SampleType::UInt8,
         ReadError::RegionOutsideImage},
        {"no rows", [](dpx::HeaderRecord& h) { h.linesPerElement = 0; }, SampleType::UInt8,
         ReadError::RegionOutsideImage},
        {"data offset past the end", [](dpx::HeaderRecord& h) { h.elements[0].dataOffset = 1u << 20; },
         SampleType::UInt8, ReadError::DataPastEndOfFile},
        {"data past what a stream reaches",
         [](dpx::HeaderRecord& h) { h.elements[0].dataOffset = 0xFFFFFFF0u; }, SampleType::UInt8,
         ReadError::DataPastEndOfFile},
        {"one row more than stored", [](dpx::HeaderRecord& h) { h.linesPerElement += 1; }, SampleType::UInt8,
         ReadError::DataPastEndOfFile},
        {"run-length encoded", [](dpx::HeaderRecord& h) { h.elements[0].encoding = 1; }, SampleType::UInt8,
         ReadError::RunLengthEncoded},
        {"run-length encoded and absurd",
         [](dpx::HeaderRecord& h) {
             // Either fault alone is refused, with a different reason each. SizeTooLarge is
             // expected, so the size rule must come before the encoding check.
             h.elements[0].encoding = 1;
             h.pixelsPerLine = h.linesPerElement = 0x80000000u;
         },
         SampleType::UInt8, ReadError::SizeTooLarge},
        {"1-bit", [](dpx::HeaderRecord& h) { h.elements[0].bitDepth = 1; }, SampleType::UInt8,
         ReadError::UnsupportedDepthOrPacking},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Checked got = check(edited(c.edit), c.type);
        EXPECT_FALSE(got.ok);
        EXPECT_EQ(got.why, c.why);
        EXPECT_EQ(got.bytes, 12345u) << "set on a refusal";
    }
}

// The data end where the header says: a file holding the last stored byte
// passes, one byte shorter is refused, whatever the padding after it.
TEST(FrameCheck, FileMustHoldTheLastStoredByte) {
    // bytes is the size of the decoded frame, which differs from the stored size. The padded case
    // stores 45 sample bytes and 12 bytes of padding between lines, yet decodes to 90 bytes as
    // UInt16.
    struct Case {
        const char* name;
        Layout layout;
        SampleType type;
        uint64_t bytes;
    };
    Layout padded = sized(5, 3);
    padded.endOfLinePadding = 6;
    Layout tenBit = sized(7, 2);
    // Seven RGB pixels are 21 samples, exactly seven filled words a line, so the last word of the
    // file holds samples and losing one of its bytes must count as missing data.
    tenBit.bitDepth = 10;
    tenBit.packing = 1;
    Layout deep = sized(3, 2);
    deep.bitDepth = 16;
    deep.descriptor = 51;
    const Case cases[] = {
        {"8-bit RGB", sized(4, 3), SampleType::UInt8, 4 * 3 * 3},
        {"padded lines", padded, SampleType::UInt16, 5 * 3 * 3 * 2},
        {"10-bit filled", tenBit, SampleType::Float32, 7 * 2 * 3 * 4},
        {"16-bit RGBA", deep, SampleType::UInt8, 3 * 2 * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint64_t> samples = rampSamples(c.layout);
        std::vector<uint8_t> data = elementData(c.layout, samples);
        // The padding after the last line is no stored sample.
        data.resize(data.size() - c.layout.endOfLinePadding);
        // The header is built from the trimmed size, so it describes the file without the final
        // padding.
        const std::vector<uint8_t> whole = file(header(c.layout, data.size()), data);
        const Checked full = check(whole, c.type);
        EXPECT_TRUE(full.ok) << dpx::readErrorText(full.why);
        EXPECT_EQ(full.why, ReadError::None);
        EXPECT_EQ(full.bytes, c.bytes);

        // The header bytes are unchanged here, so the refusal has to come from the stream's real
        // length, not from a size field.
        const Checked shortOne = check(std::vector<uint8_t>(whole.begin(), whole.end() - 1), c.type);
        EXPECT_FALSE(shortOne.ok);
        EXPECT_EQ(shortOne.why, ReadError::DataPastEndOfFile);
    }
}

// Index 8 is refused as no element at all, while index 1 is a valid record that this file leaves
// unused, so it fails on its format instead.
TEST(FrameCheck, QuestionsOutsideTheElementsAreRefused) {
    const std::vector<uint8_t> bytes = edited({});
    EXPECT_EQ(check(bytes, SampleType::UInt8, 8).why, ReadError::NoSuchElement);
    EXPECT_EQ(check(bytes, SampleType::UInt8, -1).why, ReadError::NoSuchElement);
    EXPECT_EQ(check(bytes, static_cast<SampleType>(5)).why, ReadError::InvalidArgument);
    EXPECT_EQ(check(bytes, SampleType::UInt8, 1).why, ReadError::UnsupportedDepthOrPacking);  // unused record

    // No stream is attached and no header loaded. The call must still fail cleanly and leave an
    // error; which one is left open.
    dpx::Reader reader;
    uint64_t size = 0;
    EXPECT_FALSE(reader.checkFrame(0, SampleType::UInt8, size));
    EXPECT_NE(reader.lastError(), ReadError::None);  // nothing loaded
}
