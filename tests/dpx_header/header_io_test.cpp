// Reading and writing the header in both byte orders, and failing streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "tests/dpx_header/field_table.h"
#include "tests/support/memory_streams.h"

namespace {

using dpx::HeaderRecord;
using kestrix::test::dpx_header::FieldSpan;
using kestrix::test::MemoryInStream;
using kestrix::test::MemoryOutStream;
using kestrix::test::dpx_header::swappedFields;

std::vector<uint8_t> bytesOf(const HeaderRecord& h) {
    const auto* p = reinterpret_cast<const uint8_t*>(&h);
    return std::vector<uint8_t>(p, p + sizeof h);
}

void setBytes(HeaderRecord& h, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(sizeof h, bytes.size());
    std::memcpy(static_cast<void*>(&h), bytes.data(), sizeof h);
}

// The fresh header as it must appear in a file, built from the layout tables.
class HeaderImage {
public:
    explicit HeaderImage(bool bigEndian) : big(bigEndian), bytes(2048, 0) {}
    void put(size_t offset, uint32_t value, size_t size) {
        for (size_t k = 0; k < size; ++k) {
            const size_t shift = 8 * (big ? size - 1 - k : k);
            bytes[offset + k] = static_cast<uint8_t>(value >> shift);
        }
    }
    void put32(size_t offset, uint32_t value) { put(offset, value, 4); }
    void put16(size_t offset, uint16_t value) { put(offset, value, 2); }
    void text(size_t offset, const char* t) { std::memcpy(&bytes[offset], t, std::strlen(t)); }

    bool big;
    std::vector<uint8_t> bytes;
};

// An undefined R32: a quiet NaN in the record, all bits set in a file.
constexpr uint32_t kRecordNaN = 0x7FC00000;
constexpr uint32_t kFileNaN = 0xFFFFFFFF;
constexpr uint32_t kQuantity = 0x4F800000;
constexpr uint32_t kU32 = 0xFFFFFFFF;

std::vector<uint8_t> freshImage(bool big, uint32_t undefinedR32 = kFileNaN) {
    HeaderImage f(big);
    f.text(0, big ? "SDPX" : "XPDS");
    f.put32(4, kU32);
    f.text(8, "V2.0");
    f.put32(16, 2052);
    f.put32(20, 1);
    f.put32(24, 1664);
    f.put32(28, 384);
    f.put32(32, 0);
    f.put32(660, kU32);
    f.put16(768, 0xFFFF);
    f.put16(770, 0xFFFF);
    f.put32(772, kU32);
    f.put32(776, kU32);
    for (size_t i = 0; i < 8; ++i) {
        const size_t e = 780 + 72 * i;
        f.put32(e + 0, kU32);
        f.put32(e + 4, kU32);
        f.put32(e + 8, kQuantity);
        f.put32(e + 12, kU32);
        f.put32(e + 16, kQuantity);
        for (size_t k = 20; k < 24; ++k) f.bytes[e + k] = 0xFF;
        f.put16(e + 24, 0xFFFF);
        f.put16(e + 26, 0xFFFF);
        f.put32(e + 28, kU32);
        f.put32(e + 32, kU32);
        f.put32(e + 36, kU32);
    }
    for (size_t o : {1408, 1412, 1424, 1428, 1628, 1632, 1712, 1716, 1720, 1920, 1924}) f.put32(o, kU32);
    for (size_t o : {1620, 1622, 1624, 1626}) f.put16(o, 0xFFFF);
    for (size_t o : {1416, 1420, 1636, 1640, 1724, 1728}) f.put32(o, undefinedR32);
    for (size_t o = 1932; o <= 1968; o += 4) f.put32(o, undefinedR32);
    f.bytes[1928] = 0xFF;
    f.bytes[1929] = 0xFF;
    f.bytes[1930] = 0;
    f.bytes[1931] = 0xFF;
    return f.bytes;
}

// Every byte of the record set to a different-looking value, with the magic
// of the wanted byte order.
std::vector<uint8_t> patternBytes(bool big) {
    std::vector<uint8_t> b(2048);
    kestrix::test::dpx_header::fillPattern(b.data(), b.size());
    std::memcpy(b.data(), big ? "SDPX" : "XPDS", 4);
    return b;
}

// The bytes with every numeric field reversed.
std::vector<uint8_t> reversedFields(std::vector<uint8_t> b) {
    for (const FieldSpan& f : swappedFields())
        std::reverse(b.begin() + long(f.offset), b.begin() + long(f.offset + f.size));
    return b;
}

TEST(HeaderWrite, FreshRecordWritesTheResetBytesInBothOrders) {
    for (bool big : {false, true}) {
        HeaderRecord h;
        if (big) h.magic = dpx::kMagicSwapped;
        const std::vector<uint8_t> before = bytesOf(h);
        MemoryOutStream out;
        ASSERT_TRUE(h.writeTo(out));
        EXPECT_EQ(freshImage(big), out.bytes) << (big ? "big-endian" : "little-endian");
        EXPECT_EQ(before, bytesOf(h)) << "record changed by writing";
    }
    // The start spelled out: "XPDS", FF FF FF FF, "V2.0", four zeros, 2052.
    HeaderRecord h;
    MemoryOutStream out;
    ASSERT_TRUE(h.writeTo(out));
    const uint8_t start[] = {'X', 'P', 'D', 'S', 0xFF, 0xFF, 0xFF, 0xFF, 'V', '2', '.', '0',
                             0,   0,   0,   0,   0x04, 0x08, 0,    0};
    EXPECT_EQ(0, std::memcmp(out.bytes.data(), start, sizeof start));
}

// Whatever NaN an R32 field holds, the file gets all bits set, the value
// other readers take for undefined; numbers and infinities are written as
// they are, and the record keeps its own bits.
TEST(HeaderWrite, EveryNaNIsWrittenAllBitsSet) {
    struct Case { uint32_t bits; bool nan; };
    const Case cases[] = {
        {0x7FC00000, true},  {0xFFC00000, true},  {0x7F800001, true},  {0x7FBFFFFF, true},
        {0xFFFFFFFF, true},  {0x7F800000, false}, {0xFF800000, false}, {0x00000000, false},
        {0x80000000, false}, {0x00000001, false}, {0x4F800000, false}, {0x41C00000, false},
    };
    const size_t n = sizeof cases / sizeof cases[0];
    const std::vector<FieldSpan> fields = kestrix::test::dpx_header::floatFields();
    for (bool big : {false, true}) {
        for (size_t shift = 0; shift < n; ++shift) {
            HeaderRecord h;
            if (big) h.magic = dpx::kMagicSwapped;
            std::vector<uint8_t> record = bytesOf(h);
            HeaderImage expected(big);
            expected.bytes = freshImage(big);
            for (size_t k = 0; k < fields.size(); ++k) {
                const Case& c = cases[(k + shift) % n];
                std::memcpy(&record[fields[k].offset], &c.bits, 4);
                expected.put32(fields[k].offset, c.nan ? kFileNaN : c.bits);
            }
            setBytes(h, record);
            MemoryOutStream out;
            ASSERT_TRUE(h.writeTo(out));
            EXPECT_EQ(expected.bytes, out.bytes) << (big ? "big-endian" : "little-endian") << " shift " << shift;
            EXPECT_EQ(record, bytesOf(h)) << "record changed by writing";
        }
    }
}

TEST(HeaderWrite, FreshRecordInMemoryIsTheLittleEndianImage) {
    HeaderRecord h;
    EXPECT_EQ(freshImage(false, kRecordNaN), bytesOf(h));
    // Reset again after changes restores the same bytes.
    h.setCreator("someone");
    h.setPixelsPerLine(5);
    h.setDescriptor(3, 50);
    h.magic = dpx::kMagicSwapped;
    h.reset();
    EXPECT_EQ(freshImage(false, kRecordNaN), bytesOf(h));
}

TEST(HeaderByteOrder, EveryNumericFieldIsReversedAndNothingElse) {
    HeaderRecord h;
    const std::vector<uint8_t> original = patternBytes(true);
    setBytes(h, original);
    ASSERT_TRUE(h.requiresByteSwap());
    ASSERT_TRUE(h.convertByteOrder());
    const std::vector<uint8_t> converted = bytesOf(h);
    const std::vector<uint8_t> expected = reversedFields(original);
    for (const FieldSpan& f : swappedFields()) {
        EXPECT_EQ(0, std::memcmp(&converted[f.offset], &expected[f.offset], f.size)) << f.name << " not reversed";
    }
    EXPECT_EQ(expected, converted) << "a text, U8 or reserved byte was touched";
    EXPECT_EQ(dpx::kMagicSwapped, h.magic);
    ASSERT_TRUE(h.convertByteOrder());
    EXPECT_EQ(original, bytesOf(h));
}

TEST(HeaderByteOrder, LittleEndianRecordIsLeftAlone) {
    HeaderRecord h;
    const std::vector<uint8_t> original = patternBytes(false);
    setBytes(h, original);
    EXPECT_FALSE(h.requiresByteSwap());
    EXPECT_TRUE(h.convertByteOrder());
    EXPECT_EQ(original, bytesOf(h));
}

TEST(HeaderByteOrder, ScannedSizesOfBigEndianFileComeOutInMachineOrder) {
    HeaderImage file(true);
    file.bytes = freshImage(true);
    file.put32(1636, 0x42C80000);  // 100.0f
    file.put32(1640, 0x43480000);  // 200.0f
    file.put32(772, 1920);
    file.put16(768, 5);
    MemoryInStream in(file.bytes);
    HeaderRecord h;
    ASSERT_TRUE(h.readFrom(in));
    EXPECT_EQ(100.0f, h.xScannedSize);
    EXPECT_EQ(200.0f, h.yScannedSize);
    EXPECT_EQ(1920u, h.pixelsPerLine);
    EXPECT_EQ(5, h.imageOrientation);
    EXPECT_EQ(0x58504453u, h.magic);
    EXPECT_TRUE(h.requiresByteSwap());
}

TEST(HeaderIo, BigEndianRecordWrittenAndReadBackIsByteIdentical) {
    for (bool big : {false, true}) {
        HeaderRecord h;
        const std::vector<uint8_t> record = patternBytes(big);
        setBytes(h, record);
        MemoryOutStream out;
        ASSERT_TRUE(h.writeTo(out));
        EXPECT_EQ(big ? reversedFields(record) : record, out.bytes);
        EXPECT_EQ(record, bytesOf(h)) << "record not back in machine order";

        MemoryInStream in(out.bytes);
        in.position = 100;  // readFrom starts at the beginning whatever the position
        HeaderRecord back;
        ASSERT_TRUE(back.readFrom(in));
        EXPECT_EQ(1, in.rewinds);
        EXPECT_EQ(record, bytesOf(back));
        EXPECT_EQ(big, back.requiresByteSwap());
    }
}

TEST(HeaderIo, BadMagicFailsAndLeavesTheRawBytes) {
    for (uint32_t magic : {0u, 0x53445059u, 0x58504454u, 0x12345678u}) {
        std::vector<uint8_t> file = patternBytes(true);
        std::memcpy(file.data(), &magic, 4);
        MemoryInStream in(file);
        HeaderRecord h;
        EXPECT_FALSE(h.readFrom(in)) << std::hex << magic;
        EXPECT_EQ(file, bytesOf(h));
        EXPECT_FALSE(h.convertByteOrder());
        EXPECT_EQ(file, bytesOf(h));
        EXPECT_FALSE(HeaderRecord::isDpxMagic(magic));

        MemoryOutStream out;
        EXPECT_FALSE(h.writeTo(out));
        EXPECT_EQ(0, out.writes) << "nothing may be written";
        EXPECT_EQ(file, bytesOf(h));
    }
    EXPECT_TRUE(HeaderRecord::isDpxMagic(0x53445058));
    EXPECT_TRUE(HeaderRecord::isDpxMagic(0x58504453));
}

TEST(HeaderIo, ShortHeaderFailsTheRead) {
    for (size_t size : {size_t(0), size_t(4), size_t(2047)}) {
        std::vector<uint8_t> file = freshImage(false);
        file.resize(size);
        MemoryInStream in(file);
        HeaderRecord h;
        EXPECT_FALSE(h.readFrom(in)) << size;
    }
}

// A header whose element 0 is used (numberOfElements 1) and whose film and
// television sections hold pixel-like bytes, with the image data said to
// begin at `imageOffset` and element 0's `dataOffset`.
std::vector<uint8_t> headerOverData(bool big, uint32_t imageOffset, uint32_t dataOffset) {
    HeaderImage f(big);
    f.bytes = freshImage(big);
    kestrix::test::dpx_header::fillPattern(&f.bytes[1664], 2048 - 1664);
    f.put32(4, imageOffset);
    f.put16(770, 1);
    f.bytes[780 + 20] = 50;
    f.put32(808, dataOffset);
    return f.bytes;
}

// `file` read as the whole 2048 bytes, then every field with a byte at or past
// `start` set to its undefined value (texts and reserved bytes zero).
std::vector<uint8_t> readWithFieldsUndefinedFrom(std::vector<uint8_t> file, size_t start) {
    file.resize(2048, 0);
    HeaderRecord h;
    setBytes(h, file);
    EXPECT_TRUE(h.convertByteOrder());
    std::vector<uint8_t> b = bytesOf(h);
    for (const auto& f : kestrix::test::dpx_header::headerLayout()) {
        if (f.offset + f.size <= start) continue;
        const size_t width = kestrix::test::dpx_header::valueSize(f.type);
        for (size_t at = f.offset; at < f.offset + f.size; at += width) {
            if (f.type == "R32") std::memcpy(&b[at], &kRecordNaN, 4);
            else std::memset(&b[at], kestrix::test::dpx_header::isNumber(f.type) ? 0xFF : 0, width);
        }
    }
    return b;
}

// Image data that begin inside the header (ffmpeg puts them at 1664) are no
// header fields: every field from there on reads undefined, in either byte
// order. Offsets inside the generic header, of unused elements or of elements
// past numberOfElements mark nothing.
TEST(HeaderImageData, FieldsAtOrPastTheDataStartAreUndefined) {
    struct Case {
        const char* name;
        uint32_t imageOffset;
        uint32_t dataOffset;
        size_t start;  // where the fields become undefined; 2048 for none
        void (*edit)(HeaderImage&);
    };
    const Case cases[] = {
        {"ffmpeg: data at 1664", 1664, 1664, 1664, nullptr},
        {"data at the television section", 1920, 1920, 1920, nullptr},
        {"data inside the format text: it goes too", 1700, 1700, 1680, nullptr},
        {"imageOffset before the element's data", 1800, 2048, 1800, nullptr},
        {"element 0 at offset 0: imageOffset", 1664, 0, 1664, nullptr},
        {"element 0 undefined: imageOffset", 1664, 0xFFFFFFFF, 1664, nullptr},
        {"element 0 before imageOffset", 2048, 1712, 1712, nullptr},
        {"data at 2048", 2048, 2048, 2048, nullptr},
        {"both undefined", 0xFFFFFFFF, 0xFFFFFFFF, 2048, nullptr},
        {"offsets inside the generic header", 100, 0, 2048, nullptr},
        {"just before the generic header's end", 1663, 1663, 2048, nullptr},
        {"an unused element's offset", 2048, 2048, 2048, [](HeaderImage& f) { f.put32(808 + 72, 1664); }},
        {"a second element's offset", 2048, 2048, 1764,
         [](HeaderImage& f) {
             f.put16(770, 2);
             f.bytes[780 + 72 + 20] = 4;
             f.put32(808 + 72, 1764);
         }},
        {"an element past numberOfElements", 2048, 2048, 2048,
         [](HeaderImage& f) {
             f.bytes[780 + 72 + 20] = 4;
             f.put32(808 + 72, 1664);
         }},
    };
    for (const Case& c : cases) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (big ? " big-endian" : " little-endian"));
            HeaderImage f(big);
            f.bytes = headerOverData(big, c.imageOffset, c.dataOffset);
            if (c.edit) c.edit(f);
            std::vector<uint8_t> file = f.bytes;
            file.resize(4096, 0x5A);
            MemoryInStream in(file);
            HeaderRecord h;
            ASSERT_TRUE(h.readFrom(in));
            EXPECT_EQ(readWithFieldsUndefinedFrom(f.bytes, c.start), bytesOf(h));
            // What the file says of its layout stays as it is.
            EXPECT_EQ(c.imageOffset, h.imageOffset);
            EXPECT_EQ(c.dataOffset, h.elements[0].dataOffset);
        }
    }
}

// A file shorter than the header reads when its generic header is complete
// and its image data begin inside it; header bytes past its end are
// undefined, whatever the record held before. A short read that is not the
// end of the file fails.
TEST(HeaderImageData, FilesShorterThanTheHeader) {
    struct Case {
        const char* name;
        uint32_t imageOffset;
        uint32_t dataOffset;
        size_t size;               // bytes in the file
        uint64_t failFrom;         // the stream fails there
        bool read;
    };
    const Case cases[] = {
        {"ffmpeg's 5x1 RGB frame", 1664, 1664, 1680, UINT64_MAX, true},
        {"ffmpeg's 8x8 10-bit frame", 1664, 1664, 1920, UINT64_MAX, true},
        {"one byte of data", 1664, 1664, 1665, UINT64_MAX, true},
        {"element 0 at offset 0, imageOffset 1664", 1664, 0, 1700, UINT64_MAX, true},
        {"data starting at the last byte", 1699, 1699, 1700, UINT64_MAX, true},
        {"data starting at the file's end", 1700, 1700, 1700, UINT64_MAX, false},
        {"no data: just the generic header", 1664, 1664, 1664, UINT64_MAX, false},
        {"generic header cut", 1664, 1664, 1663, UINT64_MAX, false},
        {"data at 2048 in a short file", 2048, 2048, 2000, UINT64_MAX, false},
        {"undefined offsets", 0xFFFFFFFF, 0xFFFFFFFF, 1700, UINT64_MAX, false},
        {"offsets inside the generic header", 100, 0, 1700, UINT64_MAX, false},
        {"stream fails after 1800 bytes", 1664, 1664, 4096, 1800, false},
    };
    for (const Case& c : cases) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(::testing::Message() << c.name << (big ? " big-endian" : " little-endian"));
            std::vector<uint8_t> file = headerOverData(big, c.imageOffset, c.dataOffset);
            file.resize(c.size, 0x5A);
            MemoryInStream in(file);
            in.failFrom = c.failFrom;
            HeaderRecord h;
            setBytes(h, patternBytes(false));  // what a previous file left
            ASSERT_EQ(c.read, h.readFrom(in));
            if (!c.read) continue;
            const size_t start = std::min<size_t>(c.size, std::min(c.imageOffset, c.dataOffset ? c.dataOffset : 2048u));
            EXPECT_EQ(readWithFieldsUndefinedFrom(file, start), bytesOf(h));
            EXPECT_EQ(0xFFFFFFFFu, h.timeCode);
            EXPECT_TRUE(h.frameRate != h.frameRate);
            EXPECT_EQ(0, h.slateInfo[0]);
        }
    }
}

TEST(HeaderIo, ShortOrRefusedWriteFailsAndRecordStaysInMachineOrder) {
    for (bool big : {false, true}) {
        for (bool zero : {false, true}) {
            HeaderRecord h;
            if (big) h.magic = dpx::kMagicSwapped;
            h.setPixelsPerLine(1234);
            const std::vector<uint8_t> before = bytesOf(h);
            MemoryOutStream out;
            (zero ? out.failWriteAt : out.shortWriteAt) = 1;
            EXPECT_FALSE(h.writeTo(out));
            EXPECT_EQ(before, bytesOf(h));
        }
    }
}

// writeFinalFields after the header was written once: a first element, an
// unused second one and a defined third one.
struct FinalFieldsFixture {
    explicit FinalFieldsFixture(bool big) {
        if (big) h.magic = dpx::kMagicSwapped;
        h.setDescriptor(0, 50);
        h.setDescriptor(2, 4);
        h.setCreator("final fields");
        EXPECT_TRUE(h.writeTo(out));
        first = out.bytes;
        // What the writer knows once the data is written.
        h.setImageOffset(2048);
        h.setFileSize(0x01020304);
        h.setDataOffset(0, 2048);
        h.setDataOffset(1, 0x0BADBEEF);  // unused element: never written
        h.setDataOffset(2, 0x00A0B0C0);
        out.writes = 0;
        out.seeks = 0;
        HeaderImage image(big);
        image.bytes = first;
        image.put32(4, 2048);
        image.put32(16, 0x01020304);
        image.put16(770, 1);
        image.put32(808, 2048);
        image.put32(808 + 144, 0x00A0B0C0);
        finished = image.bytes;
    }
    HeaderRecord h;
    MemoryOutStream out;
    std::vector<uint8_t> first;     // the header as first written
    std::vector<uint8_t> finished;  // the header after all final fields
};

// The final fields in the order they are written.
const FieldSpan kFinalFields[] = {
    {"imageOffset", 4, 4},
    {"fileSize", 16, 4},
    {"numberOfElements", 770, 2},
    {"dataOffset(0)", 808, 4},
    {"dataOffset(2)", 808 + 144, 4},
};

TEST(HeaderFinalFields, OnlyTheFinalFieldsChangeInTheFilesOrder) {
    for (bool big : {false, true}) {
        FinalFieldsFixture f(big);
        const std::vector<uint8_t> before = bytesOf(f.h);
        ASSERT_TRUE(f.h.writeFinalFields(f.out));
        EXPECT_EQ(f.finished, f.out.bytes) << (big ? "big-endian" : "little-endian");
        EXPECT_EQ(5, f.out.writes);
        // The record stays in machine order; only the recount changed it.
        std::vector<uint8_t> expected = before;
        expected[770] = 1;
        expected[771] = 0;
        EXPECT_EQ(expected, bytesOf(f.h));
        EXPECT_EQ(1, f.h.numberOfElements);
    }
    FinalFieldsFixture f(true);
    ASSERT_TRUE(f.h.writeFinalFields(f.out));
    const uint8_t fileSize[] = {0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(0, std::memcmp(&f.out.bytes[16], fileSize, 4)) << "fileSize big-endian at 16..19";
}

TEST(HeaderFinalFields, NoDefinedElementWritesUndefinedCount) {
    HeaderRecord h;
    h.magic = dpx::kMagicSwapped;
    MemoryOutStream out;
    ASSERT_TRUE(h.writeTo(out));
    out.bytes[770] = out.bytes[771] = 0;
    out.writes = 0;
    ASSERT_TRUE(h.writeFinalFields(out));
    EXPECT_EQ(3, out.writes);
    EXPECT_EQ(0xFFFF, h.numberOfElements);
    EXPECT_EQ(0xFF, out.bytes[770]);
    EXPECT_EQ(0xFF, out.bytes[771]);
}

TEST(HeaderFinalFields, FailureAtEachStepStopsThereAndKeepsEarlierFields) {
    enum Fault { RefusedSeek, ZeroWrite, ShortWrite };
    for (bool big : {false, true}) {
        for (Fault fault : {RefusedSeek, ZeroWrite, ShortWrite}) {
            for (int step = 1; step <= 5; ++step) {
                FinalFieldsFixture f(big);
                if (fault == RefusedSeek) f.out.failSeekAt = step;
                if (fault == ZeroWrite) f.out.failWriteAt = step;
                if (fault == ShortWrite) f.out.shortWriteAt = step;
                const std::string what = std::string(big ? "big" : "little") + " fault " +
                                         std::to_string(int(fault)) + " step " + std::to_string(step);
                EXPECT_FALSE(f.h.writeFinalFields(f.out)) << what;
                EXPECT_EQ(fault == RefusedSeek ? step - 1 : step, f.out.writes) << what;
                EXPECT_EQ(step, f.out.seeks) << what;
                // Earlier fields rewritten, the failing one and later ones as first written
                // (a short write leaves all but its last byte).
                for (int k = 0; k < 5; ++k) {
                    const FieldSpan& field = kFinalFields[k];
                    for (size_t b = field.offset; b < field.offset + field.size; ++b) {
                        const bool rewritten =
                            k + 1 < step ||
                            (k + 1 == step && fault == ShortWrite && b + 1 < field.offset + field.size);
                        EXPECT_EQ(rewritten ? f.finished[b] : f.first[b], f.out.bytes[b])
                            << what << " " << field.name << " byte " << b;
                    }
                }
            }
        }
    }
}

}  // namespace
