// The library's field tables against the layout written out by hand, and the
// values read through them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "dpx/header_fields.h"
#include "dpx/header_record.h"
#include "tests/dpx_header/field_table.h"

namespace {

using dpx::FieldType;
using kestrix::test::dpx_header::LayoutField;
using kestrix::test::dpx_header::littleEndianValue;

// Turns the library's enum into the layout's type strings so the two tables can be compared. The
// final "?" equals no layout type, so a type without a case here fails the comparison.
std::string typeName(FieldType type) {
    switch (type) {
    case FieldType::U8: return "U8";
    case FieldType::U16: return "U16";
    case FieldType::U32: return "U32";
    case FieldType::R32: return "R32";
    case FieldType::Ascii: return "ASCII";
    case FieldType::Reserved: return "reserved";
    case FieldType::Elements: return "elements";
    }
    return "?";
}

template <class Record, size_t N>
void expectTableIsLayout(const dpx::FieldDescription<Record> (&table)[N], const std::vector<LayoutField>& layout) {
    // This must stop the helper, because the loop runs to N and would read past the end of a
    // shorter layout.
    ASSERT_EQ(layout.size(), N);
    for (size_t i = 0; i < N; ++i) {
        const dpx::FieldDescription<Record>& f = table[i];
        const LayoutField& l = layout[i];
        EXPECT_EQ(l.name, f.name) << "field " << i;
        EXPECT_EQ(l.offset, f.offset) << l.name;
        EXPECT_EQ(l.size, f.size()) << l.name;
        EXPECT_EQ(l.type, typeName(f.type)) << l.name;
        // The count is in values, not bytes: border is 8 / 2 = 4 and elements is 576 / 72 = 8. A
        // text has one-byte values, so its count equals its width.
        EXPECT_EQ(l.size / kestrix::test::dpx_header::valueSize(l.type), f.count) << l.name << " values";
        EXPECT_EQ(f.keepsFileOrder, l.name == "magic") << l.name;
    }
}

TEST(HeaderFields, HeaderTableAgreesWithTheLayoutFieldByField) {
    expectTableIsLayout(dpx::kHeaderFields, kestrix::test::dpx_header::headerLayout());
}

TEST(HeaderFields, ElementTableAgreesWithTheLayoutFieldByField) {
    expectTableIsLayout(dpx::kElementFields, kestrix::test::dpx_header::elementLayout());
}

// A record whose every byte differs from its neighbours.
dpx::HeaderRecord patternRecord() {
    dpx::HeaderRecord h;
    // The pattern also overwrites the magic, whose bytes become 7, 38, 69 and 100, so the readers
    // are tried on a record that has no valid magic.
    kestrix::test::dpx_header::fillPattern(&h, sizeof h);
    return h;
}

// Offsets count from the start of the given record, so the same check serves the whole header and
// a single element.
template <class Record, size_t N>
void expectReadersTakeTheLayoutsBytes(const Record& record, const dpx::FieldDescription<Record> (&table)[N],
                                      const std::vector<LayoutField>& layout, const std::string& where) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    ASSERT_EQ(layout.size(), N);
    for (size_t i = 0; i < N; ++i) {
        const LayoutField& l = layout[i];
        const auto& f = table[i];
        const std::string what = where + l.name;
        if (kestrix::test::dpx_header::isNumber(l.type)) {
            const size_t size = kestrix::test::dpx_header::valueSize(l.type);
            const int n = static_cast<int>(l.size / size);
            // The expected value is assembled low byte first from the record's memory, which is
            // the machine order on a little-endian host.
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(littleEndianValue(bytes + l.offset + size_t(k) * size, size),
                          dpx::fieldBits(record, f, k))
                    << what << "[" << k << "]";
            // Indexes just below, just past and far past the field must give its undefined value;
            // for border these are -1, 4 and 1000.
            for (int k : {-1, n, 1000})
                EXPECT_EQ(f.undefined, dpx::fieldBits(record, f, k)) << what << " value " << k << " undefined";
        } else {
            EXPECT_EQ(f.undefined, dpx::fieldBits(record, f)) << what << " is not a number";
        }
        if (l.type == "ASCII") {
            const char* text = reinterpret_cast<const char*>(bytes + l.offset);
            // The length is bounded by the field, since the pattern need not contain a zero there.
            // fileName has none and yields all 100 characters, while creator meets one at byte 231
            // and ends after 71.
            EXPECT_EQ(std::string(text, strnlen(text, l.size)), dpx::fieldText(record, f)) << what;
        } else {
            EXPECT_EQ("", dpx::fieldText(record, f)) << what << " is not a text";
        }
    }
}

TEST(HeaderFields, ReadersTakeEachValueFromItsOwnBytes) {
    const dpx::HeaderRecord h = patternRecord();
    expectReadersTakeTheLayoutsBytes(h, dpx::kHeaderFields, kestrix::test::dpx_header::headerLayout(), "");
    for (int i = 0; i < dpx::kMaxElements; ++i)
        expectReadersTakeTheLayoutsBytes(h.elements[i], dpx::kElementFields, kestrix::test::dpx_header::elementLayout(),
                                         "elements[" + std::to_string(i) + "].");
}

const dpx::HeaderField& headerField(const std::string& name) {
    for (const dpx::HeaderField& f : dpx::kHeaderFields)
        if (name == f.name) return f;
    // A misspelt name fails the calling test with a message, as there is no field to return a
    // reference to.
    throw std::runtime_error("no header field " + name);
}

TEST(HeaderFields, TextReadersStopAtTheWidthOfAFullField) {
    dpx::HeaderRecord h;
    const std::string longText(150, 'c');
    h.setCreator(longText.c_str());
    // project starts right where creator's 100 bytes end, so a reader that ran past the width
    // would return the 100 letters followed by "next".
    h.setProject("next");
    EXPECT_EQ(std::string(100, 'c'), dpx::fieldText(h, headerField("creator")));
    EXPECT_EQ("next", dpx::fieldText(h, headerField("project")));
    EXPECT_EQ("V2.0", dpx::fieldText(h, headerField("version")));
}

TEST(HeaderFields, RealReaderGivesTheFloat) {
    dpx::HeaderRecord h;
    h.setFrameRate(23.976f);
    h.setBorder(2, 7);
    EXPECT_EQ(23.976f, dpx::fieldReal(h, headerField("frameRate")));
    // gamma was not set, so it still holds the NaN of a fresh record. The element quantity on the
    // next line uses 2^32 as its undefined value instead, so a NaN test would miss it.
    EXPECT_TRUE(std::isnan(dpx::fieldReal(h, headerField("gamma"))));
    EXPECT_EQ(4294967296.0f, dpx::fieldReal(h.elements[3], dpx::kElementFields[2]));
    EXPECT_EQ(7u, dpx::fieldBits(h, headerField("border"), 2));
    EXPECT_EQ(0xFFFFu, dpx::fieldBits(h, headerField("border"), 3));
}

// The setter writes exactly the bytes of its one value, as the layout places
// them; any other value index or field changes nothing.
TEST(HeaderFields, SetterWritesOnlyItsValuesBytes) {
    const dpx::HeaderRecord original = patternRecord();
    const auto* before = reinterpret_cast<const uint8_t*>(&original);
    const std::vector<LayoutField> layout = kestrix::test::dpx_header::headerLayout();
    // The index is shared with kHeaderFields, which relies on both tables having the same length
    // and order; the field-by-field test above checks that.
    for (size_t i = 0; i < layout.size(); ++i) {
        const LayoutField& l = layout[i];
        const int n = kestrix::test::dpx_header::isNumber(l.type)
                          ? static_cast<int>(l.size / kestrix::test::dpx_header::valueSize(l.type))
                          : 1;
        // Runs one step past both ends. A field that is not a number has n = 1, so -1, 0 and 1
        // must all leave the record as it was.
        for (int k = -1; k <= n; ++k) {
            // Each write starts from a new copy, so a stray byte can be traced to one field and
            // index.
            dpx::HeaderRecord h = original;
            dpx::setFieldBits(h, dpx::kHeaderFields[i], k, 0xA1B2C3D4u);
            std::vector<uint8_t> want(before, before + sizeof h);
            if (kestrix::test::dpx_header::isNumber(l.type) && k >= 0 && k < n) {
                const size_t size = kestrix::test::dpx_header::valueSize(l.type);
                // Narrow fields keep the low bytes of the value: a U8 gets D4, a U16 gets D4 C3
                // and a U32 gets D4 C3 B2 A1.
                for (size_t b = 0; b < size; ++b) want[l.offset + k * size + b] = uint8_t(0xA1B2C3D4u >> (8 * b));
            }
            const auto* after = reinterpret_cast<const uint8_t*>(&h);
            // The whole record is compared, so a write that spills into a neighbouring field fails
            // too.
            EXPECT_EQ(want, std::vector<uint8_t>(after, after + sizeof h)) << l.name << " value " << k;
        }
    }
}

TEST(HeaderFields, UndefinedQuantityBitsAreTheFloat) {
    float q;
    // Copying the bytes reinterprets the bits, where a cast would convert the number. 2^32 has the
    // single encoding 0x4F800000: exponent 159 less the bias 127 is 32, with a zero fraction.
    std::memcpy(&q, &dpx::kUndefinedQuantityBits, 4);
    EXPECT_EQ(dpx::kUndefinedQuantity, q);
    EXPECT_EQ(4294967296.0f, q);
}

}  // namespace
