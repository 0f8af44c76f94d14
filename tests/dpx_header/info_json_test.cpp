// The header as `kestrix-dpx info` prints it, against the layout written out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "dpx/text_utf8.h"
#include "tests/dpx_header/field_table.h"
#include "tools/kestrix-dpx/dpx_json.h"

namespace {

using kestrix::test::dpx_header::LayoutField;
using Json = nlohmann::ordered_json;

// ordered_json keeps insertion order, so this gives the keys in the order they are printed.
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    return keys;
}

// Reserved fields are not printed, so the layout is compared without them.
std::vector<std::string> shownNames(const std::vector<LayoutField>& layout) {
    std::vector<std::string> names;
    for (const LayoutField& f : layout)
        if (f.type != "reserved") names.push_back(f.name);
    return names;
}

TEST(InfoJson, KeysAreTheFieldsInFileOrderThenTheDerivedValues) {
    const Json j = kestrix::dpx_cli::headerJson(dpx::HeaderRecord());
    std::vector<std::string> expected = shownNames(kestrix::test::dpx_header::headerLayout());
    for (const char* derived : {"byteOrder", "imageWidth", "imageHeight", "elementCount", "timeCodeText",
                                "userBitsText", "filmEdgeCodeText"})
        expected.push_back(derived);
    EXPECT_EQ(expected, keysOf(j));
    ASSERT_TRUE(j["elements"].is_array());
    ASSERT_EQ(8u, j["elements"].size());
    for (const Json& e : j["elements"]) EXPECT_EQ(shownNames(kestrix::test::dpx_header::elementLayout()), keysOf(e));
}

// Every byte of the record different from its neighbours.
dpx::HeaderRecord patternRecord(bool big) {
    dpx::HeaderRecord h;
    kestrix::test::dpx_header::fillPattern(&h, sizeof h);
    // Set after the fill, which would overwrite it. Just the magic differs between the two orders;
    // the other bytes are the same.
    h.magic = big ? dpx::kMagicSwapped : dpx::kMagicMachine;
    return h;
}


// What a value of `type` at `at` must print as.
Json expectedValue(const uint8_t* at, const std::string& type) {
    // The record holds its values in machine order even when its magic is the swapped one, so the
    // bytes are read as little-endian in both cases.
    const uint32_t bits = kestrix::test::dpx_header::littleEndianValue(at, kestrix::test::dpx_header::valueSize(type));
    if (type != "R32") return bits;
    float f;
    std::memcpy(&f, &bits, 4);
    // JSON has no NaN or infinity, so such a float is expected as null.
    return std::isfinite(f) ? Json(f) : Json(nullptr);
}

// Compares the bytes of each text or number field with its JSON value; other types are passed
// over. The layout's offsets count from `record`, and `where` just labels failures.
void expectValues(const Json& j, const uint8_t* record, const std::vector<LayoutField>& layout,
                  const std::string& where) {
    for (const LayoutField& f : layout) {
        const std::string what = where + f.name;
        if (f.type == "ASCII") {
            // Read with strnlen below, as a text may fill its field with no terminator.
            const char* text = reinterpret_cast<const char*>(record + f.offset);
            // The field's bytes as UTF-8 text (a field that is not UTF-8 is Latin-1).
            EXPECT_EQ(Json(dpx::textUtf8(text, strnlen(text, f.size))), j[f.name]) << what;
        } else if (kestrix::test::dpx_header::isNumber(f.type)) {
            const size_t size = kestrix::test::dpx_header::valueSize(f.type);
            // A field as large as one value prints as a plain value, a larger one as an array:
            // border, with four 16-bit values, gives four entries.
            if (f.size == size) {
                EXPECT_EQ(expectedValue(record + f.offset, f.type), j[f.name]) << what;
                continue;
            }
            Json values = Json::array();
            for (size_t at = f.offset; at < f.offset + f.size; at += size)
                values.push_back(expectedValue(record + at, f.type));
            EXPECT_EQ(values, j[f.name]) << what;
        }
    }
}

TEST(InfoJson, EveryFieldShowsTheValueInItsBytes) {
    for (bool big : {false, true}) {
        dpx::HeaderRecord h = patternRecord(big);
        h.setFrameRate(23.976f);  // a finite float among the pattern's
        const Json j = kestrix::dpx_cli::headerJson(h);
        const auto* bytes = reinterpret_cast<const uint8_t*>(&h);
        expectValues(j, bytes, kestrix::test::dpx_header::headerLayout(), "");
        // Elements start at byte 780 and take 72 bytes each, so the last begins at 780 + 72 * 7 =
        // 1284; elementLayout offsets count from the element's own start.
        for (size_t i = 0; i < 8; ++i)
            expectValues(j["elements"][i], bytes + 780 + 72 * i, kestrix::test::dpx_header::elementLayout(),
                         "elements[" + std::to_string(i) + "].");
        EXPECT_EQ(j["frameRate"], Json(23.976f));
        EXPECT_EQ(j["byteOrder"], big ? "big" : "little");
    }
}

TEST(InfoJson, FreshRecordShowsTheResetValues) {
    const Json j = kestrix::dpx_cli::headerJson(dpx::HeaderRecord());
    // 0x53445058 spells SDPX from the high byte down.
    EXPECT_EQ(j["magic"], 0x53445058u);
    EXPECT_EQ(j["version"], "V2.0");
    EXPECT_EQ(j["fileSize"], 2052u);
    // videoSignal resets to 0, unlike the all-ones of padding and border.
    EXPECT_EQ(j["videoSignal"], 0u);
    EXPECT_EQ(j["padding"], 255u);
    EXPECT_EQ(j["border"], Json({65535u, 65535u, 65535u, 65535u}));
    EXPECT_TRUE(j["xCenter"].is_null());
    // 2^32 is finite, so an unset quantity prints as a number, where the NaN of xCenter prints as
    // null.
    EXPECT_EQ(j["elements"][7]["lowQuantity"], Json(4294967296.0f));
    EXPECT_EQ(j["elements"][0]["description"], "");
}

}  // namespace
