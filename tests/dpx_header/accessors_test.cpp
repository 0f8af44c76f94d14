/*
 * Checks the getters and setters of dpx::HeaderRecord against byte positions written out as
 * numbers. Tables for plain numbers, image element fields and text join a setter and a getter with
 * an offset and a size, and shared loops run over them. The loops copy the record as raw bytes
 * before a set and compare afterwards, so a write outside the field shows up. Numbers travel as
 * 32-bit patterns, which lets integers and floats share one signature. Encoding, whose setter
 * changes the value, and the reset values have tests of their own.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dpx/header_fields.h"
#include "dpx/header_record.h"

namespace {

using dpx::HeaderRecord;

// An index into the result is a byte offset in the record, the same measure the tables use. It is
// a copy, so later setter calls do not alter it.
std::vector<uint8_t> bytesOf(const HeaderRecord& h) {
    const auto* p = reinterpret_cast<const uint8_t*>(&h);
    return std::vector<uint8_t>(p, p + sizeof h);
}

// Turns a table's 32-bit pattern into the type a setter takes. Four-byte types are copied bit for
// bit, so 0x40490FDB reaches a float setter as pi and not as the number 1078530011; narrower types
// keep the low bits.
template <typename T>
T fromBits(uint32_t bits) {
    T v;
    if constexpr (sizeof(T) == 4) {
        std::memcpy(&v, &bits, 4);
    } else {
        v = static_cast<T>(bits);
    }
    return v;
}

// The reverse of fromBits. Comparing patterns instead of floats also means that a NaN would
// compare equal to itself.
template <typename T>
uint32_t toBits(T v) {
    if constexpr (std::is_same_v<T, float>) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return bits;
    } else {
        return static_cast<uint32_t>(v);
    }
}

// A numeric accessor pair and the bytes it owns.
struct NumericAccessor {
    const char* name;
    size_t offset;
    size_t size;
    // Takes the raw pattern, whatever the field's type; the macros below insert the conversion.
    // The same holds for get.
    std::function<void(HeaderRecord&, uint32_t)> set;
    std::function<uint32_t(const HeaderRecord&)> get;
};

// Pastes Name into setName and getName, so a row compiles only if both exist. T has to be the
// field's real type: it sets the number of bytes checked and how the pattern is converted.
#define FIELD(Name, offset, T)                                                                   \
    NumericAccessor {                                                                            \
        #Name, offset, sizeof(T), [](HeaderRecord& h, uint32_t v) { h.set##Name(fromBits<T>(v)); }, \
            [](const HeaderRecord& h) { return toBits(h.get##Name()); }                          \
    }
// For fields with several entries, one row per entry. The index is written into the lambda and
// into the label, so a failure reads, for example, Border[2].
#define PAIR(Name, which, offset, T)                                                             \
    NumericAccessor {                                                                            \
        #Name "[" #which "]", offset, sizeof(T),                                                 \
            [](HeaderRecord& h, uint32_t v) { h.set##Name(which, fromBits<T>(v)); },             \
            [](const HeaderRecord& h) { return toBits(h.get##Name(which)); }                     \
    }

// The offsets are plain numbers and not taken from offsetof, so a member that moves in the struct
// makes a row fail instead of moving the expectation along with it.
std::vector<NumericAccessor> headerAccessors() {
    return {
        FIELD(Magic, 0, uint32_t),           FIELD(ImageOffset, 4, uint32_t),
        FIELD(FileSize, 16, uint32_t),       FIELD(DittoKey, 20, uint32_t),
        FIELD(GenericSize, 24, uint32_t),    FIELD(IndustrySize, 28, uint32_t),
        FIELD(UserSize, 32, uint32_t),       FIELD(EncryptKey, 660, uint32_t),
        FIELD(ImageOrientation, 768, uint16_t), FIELD(NumberOfElements, 770, uint16_t),
        FIELD(PixelsPerLine, 772, uint32_t), FIELD(LinesPerElement, 776, uint32_t),
        FIELD(XOffset, 1408, uint32_t),      FIELD(YOffset, 1412, uint32_t),
        FIELD(XCenter, 1416, float),         FIELD(YCenter, 1420, float),
        FIELD(XOriginalSize, 1424, uint32_t), FIELD(YOriginalSize, 1428, uint32_t),
        PAIR(Border, 0, 1620, uint16_t),     PAIR(Border, 1, 1622, uint16_t),
        PAIR(Border, 2, 1624, uint16_t),     PAIR(Border, 3, 1626, uint16_t),
        PAIR(PixelAspectRatio, 0, 1628, uint32_t), PAIR(PixelAspectRatio, 1, 1632, uint32_t),
        FIELD(XScannedSize, 1636, float),    FIELD(YScannedSize, 1640, float),
        FIELD(FramePosition, 1712, uint32_t), FIELD(SequenceLength, 1716, uint32_t),
        FIELD(HeldCount, 1720, uint32_t),    FIELD(FrameRate, 1724, float),
        FIELD(ShutterAngle, 1728, float),    FIELD(TimeCode, 1920, uint32_t),
        FIELD(UserBits, 1924, uint32_t),     FIELD(Interlaced, 1928, uint8_t),
        FIELD(FieldNumber, 1929, uint8_t),   FIELD(VideoSignal, 1930, uint8_t),
        FIELD(Padding, 1931, uint8_t),       FIELD(HorizontalSampleRate, 1932, float),
        FIELD(VerticalSampleRate, 1936, float), FIELD(TemporalFrameRate, 1940, float),
        FIELD(TimeOffset, 1944, float),      FIELD(Gamma, 1948, float),
        FIELD(BlackLevel, 1952, float),      FIELD(BlackGain, 1956, float),
        FIELD(BreakPoint, 1960, float),      FIELD(WhiteLevel, 1964, float),
        FIELD(IntegrationTimes, 1968, float),
    };
}

// An element accessor pair: offset relative to the element record, and the
// value the getter gives for an index outside 0 to 7.
struct ElementAccessor {
    const char* name;
    size_t offset;
    size_t size;
    // Held as bits like the values, so that it can be compared directly with what get returns.
    uint32_t undefinedBits;
    std::function<void(HeaderRecord&, int, uint32_t)> set;
    std::function<uint32_t(const HeaderRecord&, int)> get;
};

// Same pasting as FIELD, but the element index stays a run-time argument, so one row serves the
// valid indices as well as the bad ones.
#define ELEMENT(Name, offset, T, undefined)                                                      \
    ElementAccessor {                                                                            \
        #Name, offset, sizeof(T), undefined,                                                     \
            [](HeaderRecord& h, int i, uint32_t v) { h.set##Name(i, fromBits<T>(v)); },          \
            [](const HeaderRecord& h, int i) { return toBits(h.get##Name(i)); }                  \
    }

// Encoding has no row, because its setter stores 1 for 0x1234 and the pattern would not come back.
// For the two float fields the undefined value 0x4F800000 is 4294967296.0, which is what
// 0xFFFFFFFF becomes when converted to float.
std::vector<ElementAccessor> elementAccessors() {
    return {
        ELEMENT(DataSign, 0, uint32_t, 0xFFFFFFFF),   ELEMENT(LowData, 4, uint32_t, 0xFFFFFFFF),
        ELEMENT(LowQuantity, 8, float, 0x4F800000),   ELEMENT(HighData, 12, uint32_t, 0xFFFFFFFF),
        ELEMENT(HighQuantity, 16, float, 0x4F800000), ELEMENT(Descriptor, 20, uint8_t, 0xFF),
        ELEMENT(Transfer, 21, uint8_t, 0xFF),         ELEMENT(Colorimetric, 22, uint8_t, 0xFF),
        ELEMENT(BitDepth, 23, uint8_t, 0xFF),         ELEMENT(Packing, 24, uint16_t, 0xFFFF),
        ELEMENT(DataOffset, 28, uint32_t, 0xFFFFFFFF),
        ELEMENT(EndOfLinePadding, 32, uint32_t, 0xFFFFFFFF),
        ELEMENT(EndOfImagePadding, 36, uint32_t, 0xFFFFFFFF),
    };
}

// Only the field's own bytes change, and they hold the value in machine order.
void expectOnlyBytesChanged(const std::vector<uint8_t>& before, const HeaderRecord& h, size_t offset,
                            size_t size, uint32_t value, const std::string& what) {
    const std::vector<uint8_t> after = bytesOf(h);
    for (size_t i = 0; i < after.size(); ++i) {
        // Skips the field itself, the half-open range from offset to offset + size. An ASSERT
        // stops at the first stray byte, so one bad write does not print a line for each of the
        // bytes that follow; it leaves only this helper, not the calling test.
        if (i >= offset && i < offset + size) continue;
        ASSERT_EQ(before[i], after[i]) << what << ": byte " << i << " changed";
    }
    // Starts at zero because fewer than four bytes may be copied. On a little-endian machine they
    // land at the low end, so a 2-byte field holding 0x1234 reads as 0x1234.
    uint32_t stored = 0;
    std::memcpy(&stored, after.data() + offset, size);
    // Size 4 is handled apart because shifting a 32-bit value by 32 is undefined. For size 2 the
    // mask is 0xFFFF, for size 1 it is 0xFF.
    EXPECT_EQ(value & (size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1), stored) << what;
}

// The bytes of the wider patterns differ from one another, so swapped bytes would be noticed. As a
// float the 4-byte pattern is an ordinary number and not a NaN, whose bits might not survive being
// passed around.
uint32_t patternFor(size_t size) {
    return size == 1 ? 0x5A : size == 2 ? 0x1234 : 0x40490FDB;  // also pi as a float
}

TEST(HeaderAccessors, EachNumericPairOwnsExactlyItsBytes) {
    for (const NumericAccessor& a : headerAccessors()) {
        // A new record for each accessor, so a stray write by one setter cannot hide behind
        // another.
        HeaderRecord h;
        const std::vector<uint8_t> before = bytesOf(h);
        const uint32_t v = patternFor(a.size);
        a.set(h, v);
        expectOnlyBytesChanged(before, h, a.offset, a.size, v, a.name);
        // The getter is checked after the bytes. A setter and getter that agreed on a wrong place
        // would pass this line alone, but not the byte comparison.
        EXPECT_EQ(v, a.get(h)) << a.name;
    }
}

TEST(HeaderAccessors, EachElementPairOwnsExactlyItsBytesInEveryElement) {
    for (const ElementAccessor& a : elementAccessors()) {
        for (int i = 0; i < dpx::kMaxElements; ++i) {
            HeaderRecord h;
            const std::vector<uint8_t> before = bytesOf(h);
            const uint32_t v = patternFor(a.size);
            a.set(h, i, v);
            const std::string what = std::string(a.name) + "(" + std::to_string(i) + ")";
            // Element records start at byte 780 and are 72 bytes apart. BitDepth of element 7 is
            // therefore expected at 780 + 504 + 23 = 1307.
            expectOnlyBytesChanged(before, h, 780 + 72 * size_t(i) + a.offset, a.size, v, what);
            EXPECT_EQ(v, a.get(h, i)) << what;
        }
    }
}

TEST(HeaderAccessors, ElementIndexOutsideRangeNeverTouchesTheRecord) {
    for (const ElementAccessor& a : elementAccessors()) {
        // The nearest bad index on each side, one far beyond the array, and the lowest int, which
        // an offset calculation or a negation could overflow.
        for (int i : {-1, 8, 1000, INT32_MIN}) {
            HeaderRecord h;
            // Each valid element gets a nonzero pattern first. If a bad index were clamped or
            // wrapped, the 0 written below would alter the bytes and the getter would return the
            // pattern instead of the undefined value.
            for (int e = 0; e < dpx::kMaxElements; ++e) a.set(h, e, patternFor(a.size));
            const std::vector<uint8_t> before = bytesOf(h);
            a.set(h, i, 0);
            EXPECT_EQ(before, bytesOf(h)) << a.name << "(" << i << ")";
            EXPECT_EQ(a.undefinedBits, a.get(h, i)) << a.name << "(" << i << ")";
        }
    }
    // Description and encoding are not in the element table, so their bad indices are tried here.
    // The text kept in element 0 would reveal an index clamped to zero.
    HeaderRecord h;
    h.setDescription(0, "kept");
    const std::vector<uint8_t> before = bytesOf(h);
    h.setDescription(8, "x");
    h.setDescription(-1, "x");
    h.setEncoding(8, 0);
    h.setEncoding(-1, 0);
    EXPECT_EQ(before, bytesOf(h));
    EXPECT_EQ("", h.getDescription(8));
    EXPECT_EQ(0xFFFF, h.getEncoding(-1));
}

TEST(HeaderAccessors, DescriptorOfElementEightOrMinusOneChangesNothing) {
    HeaderRecord h;
    // A fresh record already reads 255 as descriptor in each element, so it is the byte comparison
    // that proves nothing was stored.
    const std::vector<uint8_t> before = bytesOf(h);
    h.setDescriptor(8, 50);
    h.setDescriptor(-1, 50);
    EXPECT_EQ(before, bytesOf(h));
    EXPECT_EQ(255, h.getDescriptor(8));
    EXPECT_EQ(255, h.getDescriptor(-1));
}

TEST(HeaderAccessors, TwoValueIndexOutsideRangeNeverTouchesTheRecord) {
    HeaderRecord h;
    const std::vector<uint8_t> before = bytesOf(h);
    // Valid indices are 0 to 3 for the border and 0 to 1 for the aspect ratio. The fields lie side
    // by side: border 4 would fall on byte 1628, the first aspect ratio, and aspect ratio -1 on
    // byte 1624, which is border 2.
    h.setBorder(4, 1);
    h.setBorder(-1, 1);
    h.setPixelAspectRatio(2, 1);
    h.setPixelAspectRatio(-1, 1);
    EXPECT_EQ(before, bytesOf(h));
    EXPECT_EQ(0xFFFF, h.getBorder(4));
    EXPECT_EQ(0xFFFFFFFFu, h.getPixelAspectRatio(2));
}

// The getters' values outside the range are the field table's undefined values.
TEST(HeaderAccessors, OutOfRangeGettersGiveTheFieldTablesUndefinedValues) {
    // Finds a table entry from an accessor name by lowering the first letter, so DataSign becomes
    // dataSign. The name is taken by value because it is changed. An unknown name gives null,
    // which the loop below asserts against before it reads the entry.
    auto elementField = [](std::string name) -> const dpx::ElementField* {
        name[0] = static_cast<char>(std::tolower(name[0]));
        for (const dpx::ElementField& f : dpx::kElementFields)
            if (name == f.name) return &f;
        return nullptr;
    };
    HeaderRecord h;
    for (const ElementAccessor& a : elementAccessors()) {
        const dpx::ElementField* f = elementField(a.name);
        ASSERT_NE(nullptr, f) << a.name;
        EXPECT_EQ(f->undefined, a.get(h, 8)) << a.name;
        EXPECT_EQ(f->undefined, a.get(h, -1)) << a.name;
    }
    EXPECT_EQ(elementField("Encoding")->undefined, h.getEncoding(8));
    for (const dpx::HeaderField& f : dpx::kHeaderFields) {
        const std::string name = f.name;
        // Border and pixelAspectRatio are the header fields whose getters take an index, so the
        // other entries have no out-of-range case and are passed over.
        if (name == "border") {
            EXPECT_EQ(f.undefined, h.getBorder(4));
        } else if (name == "pixelAspectRatio") {
            EXPECT_EQ(f.undefined, h.getPixelAspectRatio(2));
        }
    }
}

TEST(HeaderAccessors, EncodingSetterStoresOneForAnyNonzero) {
    struct Case { uint16_t in; uint16_t stored; };
    // 0x100 has a zero low byte, so it would be stored as 0 if the value were cut to eight bits
    // before the test for nonzero.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{7, 1}, Case{0xFFFF, 1}, Case{0x100, 1}}) {
        HeaderRecord h;
        h.setEncoding(3, c.in);
        // Reads the member itself, since a getter that turned nonzero into 1 would hide a setter
        // that stored the raw value.
        EXPECT_EQ(c.stored, h.elements[3].encoding) << c.in;
        EXPECT_EQ(c.stored, h.getEncoding(3));
    }
}

TEST(HeaderAccessors, CodeSettersTakeTheCodeListEnums) {
    HeaderRecord h;
    // These calls pass enumerators without a cast, so the test also fails to compile if a setter
    // stops accepting its code list. Colorimetric takes the same TransferCode list as transfer.
    h.setImageOrientation(dpx::Orientation::BottomToTopRightToLeft);
    h.setDescriptor(2, dpx::Descriptor::RGBA);
    h.setTransfer(2, dpx::TransferCode::Linear);
    h.setColorimetric(2, dpx::TransferCode::ItuR709_4);
    h.setPacking(2, dpx::PackingCode::FilledMethodA);
    h.setEncoding(2, dpx::EncodingCode::RunLength);
    h.setVideoSignal(dpx::VideoSignal::Pal);
    EXPECT_EQ(7, h.imageOrientation);
    EXPECT_EQ(51, h.elements[2].descriptor);
    EXPECT_EQ(2, h.elements[2].transfer);
    EXPECT_EQ(6, h.elements[2].colorimetric);
    EXPECT_EQ(1, h.elements[2].packing);
    EXPECT_EQ(1, h.elements[2].encoding);
    EXPECT_EQ(2, h.videoSignal);
    // Taken after the valid calls, so the bad indices are tried on a record that already holds
    // codes.
    const std::vector<uint8_t> before = bytesOf(h);
    h.setDescriptor(8, dpx::Descriptor::RGB);
    h.setPacking(-1, dpx::PackingCode::Packed);
    EXPECT_EQ(before, bytesOf(h));
}

// A text accessor pair and the field it owns.
struct TextAccessor {
    const char* name;
    size_t offset;
    // The full size of the field in bytes. Text may fill it completely, and then no terminator is
    // stored.
    size_t width;
    std::function<void(HeaderRecord&, const char*)> set;
    std::function<std::string(const HeaderRecord&)> get;
};

#define TEXT(Name, offset, width)                                                                \
    TextAccessor {                                                                               \
        #Name, offset, width, [](HeaderRecord& h, const char* t) { h.set##Name(t); },            \
            [](const HeaderRecord& h) { return h.get##Name(); }                                  \
    }
// The description lies 40 bytes into its element and is 32 bytes long. For element 7 it starts at
// 780 + 504 + 40 = 1324 and ends at 1356, where the eight elements end.
#define ELEMENT_TEXT(element)                                                                    \
    TextAccessor {                                                                               \
        "Description(" #element ")", 780 + 72 * element + 40, 32,                                \
            [](HeaderRecord& h, const char* t) { h.setDescription(element, t); },                \
            [](const HeaderRecord& h) { return h.getDescription(element); }                      \
    }

// Elements 0 and 7 stand for the descriptions, as the first and last of the array.
std::vector<TextAccessor> textAccessors() {
    return {
        TEXT(Version, 8, 8),         TEXT(FileName, 36, 100),       TEXT(CreationDate, 136, 24),
        TEXT(Creator, 160, 100),     TEXT(Project, 260, 200),       TEXT(Copyright, 460, 200),
        ELEMENT_TEXT(0),             ELEMENT_TEXT(7),
        TEXT(SourceImageFileName, 1432, 100), TEXT(SourceDate, 1532, 24),
        TEXT(InputDevice, 1556, 32), TEXT(InputDeviceSerialNumber, 1588, 32),
        TEXT(FilmManufacturerId, 1664, 2), TEXT(FilmType, 1666, 2), TEXT(PerfsOffset, 1668, 2),
        TEXT(Prefix, 1670, 6),       TEXT(Count, 1676, 4),          TEXT(Format, 1680, 32),
        TEXT(FrameId, 1732, 32),     TEXT(SlateInfo, 1764, 100),
    };
}

// Cycles through a to z, so 28 letters end in ab. Neighbouring letters differ, which exposes text
// stored one place off, and there is no zero byte that could pass for padding.
std::string letters(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

TEST(HeaderAccessors, TextSettersFollowTheWidthRule) {
    for (const TextAccessor& a : textAccessors()) {
        // Covers empty text, a single letter, and lengths just below, at and above the width. At
        // width - 1 one zero must follow the text; from width on there is none.
        for (size_t length : {size_t(0), size_t(1), a.width - 1, a.width, a.width + 1, a.width + 40}) {
            HeaderRecord h;
            // Fill every byte of the record with garbage first, so padding is checked.
            std::memset(static_cast<void*>(&h), 0xAB, sizeof h);
            const std::vector<uint8_t> before = bytesOf(h);
            const std::string text = letters(length);
            a.set(h, text.c_str());
            const std::vector<uint8_t> after = bytesOf(h);
            const std::string what = std::string(a.name) + " length " + std::to_string(length);
            for (size_t i = 0; i < after.size(); ++i) {
                if (i < a.offset || i >= a.offset + a.width) {
                    ASSERT_EQ(before[i], after[i]) << what << ": byte " << i;
                } else {
                    const size_t k = i - a.offset;
                    // The rest of the field must be zeroed, not just ended with one terminator.
                    // With length 1 in a 2-byte field the bytes are 'a' and 0; with length 3 they
                    // are 'a' and 'b' and the third letter is dropped.
                    const uint8_t expected = k < length ? static_cast<uint8_t>(text[k]) : 0;
                    ASSERT_EQ(expected, after[i]) << what << ": byte " << i;
                }
            }
            EXPECT_EQ(text.substr(0, a.width), a.get(h)) << what;
        }
        HeaderRecord h;
        a.set(h, "x");
        // A null pointer counts as empty text and clears the x stored just before.
        a.set(h, nullptr);
        EXPECT_EQ("", a.get(h)) << a.name;
    }
}

TEST(HeaderAccessors, LongCreatorIsCutAndProjectKeepsItsValue) {
    HeaderRecord h;
    h.setProject("the project");
    // Creator covers bytes 160 to 259 and project starts at 260, so letter 101, or a terminator
    // after letter 100, would damage the first letter of the project.
    h.setCreator(letters(150).c_str());
    EXPECT_EQ(letters(100), h.getCreator());
    EXPECT_EQ(0, std::memcmp(h.creator, letters(100).data(), 100));
    EXPECT_EQ("the project", h.getProject());
}

TEST(HeaderAccessors, TextGetterOnFullFieldStopsAtWidth) {
    HeaderRecord h;
    // Both fields are filled to the last byte and lie next to each other. A getter that looked for
    // a terminator would run on and return TTPP for the film type.
    std::memset(h.filmType, 'T', 2);
    std::memset(h.perfsOffset, 'P', 2);
    EXPECT_EQ("TT", h.getFilmType());
    EXPECT_EQ("PP", h.getPerfsOffset());
}

TEST(HeaderAccessors, FreshRecordReadsResetValuesThroughGetters) {
    HeaderRecord h;
    EXPECT_EQ("V2.0", h.getVersion());
    EXPECT_EQ(2052u, h.getFileSize());
    EXPECT_EQ(1u, h.getDittoKey());
    EXPECT_EQ(0u, h.getUserSize());
    for (int i = 0; i < 8; ++i) {
        // Reset quantities hold 2 to the 32nd, a real number, while the other floats read below
        // are NaN. A test for an unset value therefore depends on the field.
        EXPECT_EQ(4294967296.0f, h.getLowQuantity(i));
        EXPECT_EQ(4294967296.0f, h.getHighQuantity(i));
        EXPECT_EQ(0xFF, h.getDescriptor(i));
    }
    // isnan is needed because NaN is not equal to anything, itself included.
    EXPECT_TRUE(std::isnan(h.getXCenter()));
    EXPECT_TRUE(std::isnan(h.getFrameRate()));
    EXPECT_TRUE(std::isnan(h.getGamma()));
    // Not each single-byte field resets to 0xFF: the video signal starts at 0, the padding byte at
    // 0xFF.
    EXPECT_EQ(0, h.getVideoSignal());
    EXPECT_EQ(0xFF, h.getPadding());
}

}  // namespace
