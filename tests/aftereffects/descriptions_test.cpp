// The texts the host shows for footage and output, and which output records
// can be written.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "aftereffects/descriptions.h"
#include "aftereffects/options_record.h"

namespace {

using kestrix::aftereffects::DpxOptionsRecord;

// Checks the texts made from an options record and the rule for which records may write frames.
// Most tests run a table of records, built by record() or taken from the module's own defaults,
// through one function and compare the result. The describing functions write into a zeroed
// AEIO_Verbiage, and a null record is tested as a case of its own.
DpxOptionsRecord record(uint8_t bitDepth, uint8_t packing, uint8_t bigEndian) {
    return DpxOptionsRecord{1, bitDepth, packing, bigEndian, {}};
}

// Zeroing makes both texts start as empty strings, so a text the function leaves alone compares
// equal to "".
AEIO_Verbiage blank() {
    AEIO_Verbiage v;
    std::memset(&v, 0, sizeof v);
    return v;
}

TEST(Descriptions, InputTextNamesDepthPackingAndByteOrder) {
    struct Case {
        DpxOptionsRecord record;
        const char* subType;
    } const cases[] = {
        {record(10, 1, 1), "10-bit, Fill Method A, Big Endian"},
        {record(8, 0, 0), "8-bit, Packed, Little Endian"},
        {record(16, 2, 7), "16-bit, Fill Method B, Big Endian"},
        {record(12, 0, 0), "12-bit, Packed, Little Endian"},
        {kestrix::aftereffects::inputPlaceholders(), "111-bit, ???, Little Endian"},
        {record(255, 255, 0), "255-bit, ???, Little Endian"},
    };
    for (const Case& c : cases) {
        AEIO_Verbiage v = blank();
        kestrix::aftereffects::describeInputOptions(&c.record, v);
        EXPECT_STREQ(v.type, "Kestrix file");
        EXPECT_STREQ(v.sub_type, c.subType);
    }
}

TEST(Descriptions, InputWithoutARecordIsASequenceWithNoDetails) {
    AEIO_Verbiage v = blank();
    kestrix::aftereffects::describeInputOptions(nullptr, v);
    EXPECT_STREQ(v.type, "Kestrix sequence");
    EXPECT_STREQ(v.sub_type, "");
}

// At 8 and 16 bits the packing is left out, even when the record names one. Little endian is never
// mentioned, so 16-bit with byte order 0 ends right after the line break.
TEST(Descriptions, OutputTextShowsPackingOnlyWhereTheDepthHasOne) {
    struct Case {
        DpxOptionsRecord record;
        const char* subType;
    } const cases[] = {
        {kestrix::aftereffects::outputDefaults(), "10-bit\nPacked"},
        {record(12, 1, 1), "12-bit\nFill Method A, Big Endian"},
        {record(10, 2, 0), "10-bit\nFill Method B"},
        {record(16, 2, 1), "16-bit\nBig Endian"},
        {record(16, 0, 0), "16-bit\n"},
        {record(8, 1, 0), "8-bit\n"},
        {record(8, 1, 1), "8-bit\nBig Endian"},
        {record(10, 255, 0), "10-bit\n???"},
    };
    for (const Case& c : cases) {
        AEIO_Verbiage v = blank();
        kestrix::aftereffects::describeOutputOptions(&c.record, v);
        EXPECT_STREQ(v.type, "Kestrix");
        EXPECT_EQ(std::string(v.sub_type), c.subType);
    }
    // Without a record the type text stays the same, unlike for input, where it changes to a
    // sequence.
    AEIO_Verbiage v = blank();
    kestrix::aftereffects::describeOutputOptions(nullptr, v);
    EXPECT_STREQ(v.type, "Kestrix");
    EXPECT_STREQ(v.sub_type, "");
}

TEST(Descriptions, RecordValuesWithoutAFileOrAnEarlierRecord) {
    const DpxOptionsRecord in = kestrix::aftereffects::inputPlaceholders();
    const DpxOptionsRecord out = kestrix::aftereffects::outputDefaults();
    // Comparing raw bytes pins the layout as well as the values: after the leading 1 come depth,
    // packing and byte order. A reordered field would fail here.
    const uint8_t inBytes[4] = {1, 111, 3, 0}, outBytes[4] = {1, 10, 0, 0};
    EXPECT_EQ(std::memcmp(&in, inBytes, 4), 0);
    EXPECT_EQ(std::memcmp(&out, outBytes, 4), 0);
    for (const uint8_t b : in.reserved) EXPECT_EQ(b, 0);
    for (const uint8_t b : out.reserved) EXPECT_EQ(b, 0);
}

// Frames are written only by a record that names a DPX format the module writes.
TEST(Descriptions, OnlyWritableOutputRecordsWriteFrames) {
    // At 8 and 16 bits even packing 255 is accepted, whereas 10 and 12 bits need a known method,
    // so 10/3 and 12/255 are refused. The 111/3 row is the input placeholder, which must not pass
    // as output.
    struct Case {
        uint8_t bitDepth, packing;
        bool writable;
    } const cases[] = {
        {8, 0, true},   {8, 255, true},  {16, 2, true},   {16, 255, true}, {10, 0, true},
        {10, 2, true},  {12, 1, true},   {10, 3, false},  {12, 255, false}, {111, 3, false},
        {32, 0, false}, {0, 0, false},   {1, 0, false},
    };
    // Byte order stays 0 throughout, so these rows test depth and packing alone. The int casts
    // make a failure print numbers instead of characters.
    for (const Case& c : cases)
        EXPECT_EQ(kestrix::aftereffects::writableOutput(record(c.bitDepth, c.packing, 0)), c.writable)
            << int(c.bitDepth) << "/" << int(c.packing);
}

}  // namespace
