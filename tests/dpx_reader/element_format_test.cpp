// The element format that reader and writer share: storage by depth and
// packing in each direction, line sizes and the spans of parts of a line.
#include <gtest/gtest.h>

#include "internal/element_format.h"

using dpx::SampleType;
using dpx::Storage;

namespace {

// Checks the shared format helpers against tables of literal values, with no file or stream
// involved. Depth and packing first select a Storage, separately for reading and for writing; that
// Storage and a range of samples then give byte offsets and sizes within a line. The directions
// differ in one row: 12-bit with packing 3 is read as Filled12A but has no storage for writing.
// Later tests cover which storages match a caller's sample type exactly and how long a written
// line is.
TEST(ElementFormat, StorageByDirection) {
    struct Case {
        int depth;
        uint16_t packing;
        Storage read, write;
    } cases[] = {
        {8, 0, Storage::Unit8, Storage::Unit8},          {8, 7, Storage::Unit8, Storage::Unit8},
        {16, 1, Storage::Unit16, Storage::Unit16},       {32, 0, Storage::Unit32, Storage::Unit32},
        {64, 2, Storage::Unit64, Storage::Unit64},       {10, 0, Storage::Packed10, Storage::Packed10},
        {10, 1, Storage::Filled10A, Storage::Filled10A}, {10, 2, Storage::Filled10B, Storage::Filled10B},
        {10, 3, Storage::None, Storage::None},           {12, 0, Storage::Packed12, Storage::Packed12},
        {12, 1, Storage::Filled12A, Storage::Filled12A}, {12, 2, Storage::Filled12B, Storage::Filled12B},
        {12, 3, Storage::Filled12A, Storage::None},      {1, 0, Storage::None, Storage::None},
        {24, 0, Storage::None, Storage::None},
    };
    // hasStorage sees the depth alone, so it stays true for 10-bit with packing 3, where both
    // directions give Storage::None. A true result therefore does not promise that a given packing
    // can be read or written.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.depth << "/" << c.packing);
        EXPECT_EQ(dpx::readStorage(c.depth, c.packing), c.read);
        EXPECT_EQ(dpx::writeStorage(c.depth, c.packing), c.write);
        EXPECT_EQ(dpx::hasStorage(c.depth), c.depth != 1 && c.depth != 24);
    }
}

// Line sizes, and the whole units that hold a part of a line.
TEST(ElementFormat, LineSpans) {
    // first and count are in samples, not pixels; offset and bytes are in bytes from the start of
    // the line. Filled 10-bit storage holds three samples to a 4-byte word, so 4096 samples need
    // 1366 words, 5464 bytes, the last word only partly used.
    struct Case {
        const char* name;
        Storage storage;
        uint64_t first, count;
        uint64_t offset, bytes;
    } cases[] = {
        {"1920 RGB 10-bit packed", Storage::Packed10, 0, 5760, 0, 4 * 1800},
        {"1920 RGB 10-bit filled", Storage::Filled10A, 0, 5760, 0, 4 * 1920},
        {"1920 RGB 12-bit packed", Storage::Packed12, 0, 5760, 0, 4 * 2160},
        {"1920 RGB 12-bit filled", Storage::Filled12B, 0, 5760, 0, 2 * 5760},
        {"1024 RGBA 10-bit filled", Storage::Filled10B, 0, 4096, 0, 5464},
        {"one RGB pixel, 30 bits", Storage::Packed10, 0, 3, 0, 4},
        {"two RGB pixels, 60 bits", Storage::Packed10, 0, 6, 0, 8},
        {"four RGB pixels, 120 bits", Storage::Packed10, 0, 12, 0, 16},
        {"packed from column 1: bits 30 to 59", Storage::Packed10, 3, 3, 0, 8},
        {"packed from bit 36", Storage::Packed12, 3, 2, 4, 4},
        {"packed bits 60 to 131: words 1 to 4", Storage::Packed12, 5, 6, 4, 16},
        {"filled from the middle of a word", Storage::Filled10A, 4, 2, 4, 4},
        {"filled over a word boundary", Storage::Filled10B, 2, 2, 0, 8},
        {"8-bit", Storage::Unit8, 3, 5, 3, 5},
        {"16-bit", Storage::Unit16, 3, 5, 6, 10},
        {"R32", Storage::Unit32, 3, 5, 12, 20},
        {"R64", Storage::Unit64, 3, 5, 24, 40},
        {"no storage", Storage::None, 3, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dpx::LineSpan span = dpx::lineSpan(c.storage, c.first, c.count);
        EXPECT_EQ(span.offset, c.offset);
        EXPECT_EQ(span.bytes, c.bytes);
        // lineBytes measures from the start of a line, so it can only be compared with spans that
        // begin at sample 0.
        if (c.first == 0) {
            EXPECT_EQ(dpx::lineBytes(c.storage, c.count), c.bytes);
        }
    }
}

// Only the four pairs whose stored samples are the caller's own go in one piece.
TEST(ElementFormat, StoredAsOnlyTheNaturalPairs) {
    // The count below covers just what these two lists name, 11 x 5 pairs. A new storage or sample
    // type has to be added here, or a wrong match for it goes unnoticed.
    const Storage storages[] = {Storage::None,      Storage::Unit8,     Storage::Unit16,
                                Storage::Unit32,    Storage::Unit64,    Storage::Packed10,
                                Storage::Packed12,  Storage::Filled10A, Storage::Filled10B,
                                Storage::Filled12A, Storage::Filled12B};
    const SampleType types[] = {SampleType::UInt8, SampleType::UInt16, SampleType::UInt32,
                                SampleType::Float32, SampleType::Float64};
    int pairs = 0;
    for (Storage s : storages)
        for (SampleType t : types) pairs += dpx::storedAs(s, t);
    // With the four pairs named below, a total of 4 rules out every other listed pair, such as
    // Unit32 with UInt32: stored 32-bit samples are floats.
    EXPECT_EQ(pairs, 4);
    EXPECT_TRUE(dpx::storedAs(Storage::Unit8, SampleType::UInt8));
    EXPECT_TRUE(dpx::storedAs(Storage::Unit16, SampleType::UInt16));
    EXPECT_TRUE(dpx::storedAs(Storage::Unit32, SampleType::Float32));
    EXPECT_TRUE(dpx::storedAs(Storage::Unit64, SampleType::Float64));
}

// Written lines: the declared padding, or 8-bit lines ended on a word.
TEST(ElementFormat, WrittenLinePadding) {
    EXPECT_EQ(dpx::fileLinePadding(8, 15, 0), 1u);
    EXPECT_EQ(dpx::fileLinePadding(8, 16, 0), 0u);
    // Declared padding is taken as it is, even though 15 + 3 bytes do not end on a word.
    EXPECT_EQ(dpx::fileLinePadding(8, 15, 3), 3u);
    EXPECT_EQ(dpx::fileLinePadding(16, 10, 0), 0u);
    EXPECT_EQ(dpx::fileLinePadding(12, 10, 0), 0u);
    // The padding is not part of the encoded size: 15 samples give 15 bytes here, while
    // fileLinePadding adds the sixteenth.
    EXPECT_EQ(dpx::encodedLineBytes(8, 0, 15), 15u);
    EXPECT_EQ(dpx::encodedLineBytes(10, 2, 4), 8u);
    EXPECT_EQ(dpx::encodedLineBytes(10, 9, 4), 0u);  // other packings: never written
    EXPECT_EQ(dpx::encodedLineBytes(24, 0, 4), 0u);
}

}  // namespace
