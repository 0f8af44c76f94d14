// Header text as UTF-8 that XML and JSON can carry.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "dpx/header_record.h"
#include "dpx/text_utf8.h"

namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// True when `s` is well-formed UTF-8 holding only characters XML 1.0 allows
// (control characters other than tab, line feed and carriage return refused,
// C1 controls and DEL too).
bool isXmlSafeUtf8(const std::string& s) {
    // The index moves by the length of each sequence at the bottom of the loop, so it always
    // stands on a lead byte.
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        uint32_t cp;
        size_t n;
        // Bytes 0x80 to 0xC1 and 0xF5 upwards match no branch and are refused: they are
        // continuation bytes, or leads that could only start an overlong or too large value.
        if (b < 0x80) { cp = b; n = 1; }
        else if (b >= 0xC2 && b < 0xE0) { cp = b & 0x1F; n = 2; }
        else if (b >= 0xE0 && b < 0xF0) { cp = b & 0x0F; n = 3; }
        else if (b >= 0xF0 && b < 0xF5) { cp = b & 0x07; n = 4; }
        else return false;
        // Must come before the continuation bytes are read, or a sequence cut short at the end
        // would be read past the string.
        if (i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = cp << 6 | (c & 0x3F);
        }
        // Smallest code point that needs n bytes, indexed by n. E0 80 AF decodes to 0x2F, below
        // 0x800, and is refused as overlong.
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return false;
        if (cp < 0x20 && cp != 0x09 && cp != 0x0A && cp != 0x0D) return false;
        if ((cp >= 0x7F && cp <= 0x9F) || cp == 0xFFFE || cp == 0xFFFF) return false;
        i += n;
    }
    return true;
}

TEST(TextUtf8, ValidUtf8StaysAndAnyOtherTextIsLatin1) {
    struct Case { const char* name; std::string in; std::string out; };
    // In the Latin-1 cases each input byte becomes a character of its own. The surrogate bytes ED
    // A0 80 give U+00ED, U+00A0 and the control U+0080, and only the last is replaced.
    const Case cases[] = {
        {"ascii", "shot_010.0001.dpx", "shot_010.0001.dpx"},
        {"utf-8 file name", "pl\xC3\xA5t_0001.dpx", "pl\xC3\xA5t_0001.dpx"},
        {"utf-8 four bytes", "\xF0\x9F\x8E\xAC reel", "\xF0\x9F\x8E\xAC reel"},
        {"utf-8 replacement kept", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
        {"latin-1", "Caf\xE9", "Caf\xC3\xA9"},
        {"latin-1 top bytes", "\xA0\xFF", "\xC2\xA0\xC3\xBF"},
        // One bad sequence makes the whole text Latin-1, its UTF-8-looking part too.
        {"mixed", "pl\xC3\xA5t \xE9", "pl\xC3\x83\xC2\xA5t \xC3\xA9"},
        {"overlong", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0" + kReplacement},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\xC3\xB4" + kReplacement + kReplacement + kReplacement},
        {"cut short", "ab\xE2\x82", "ab\xC3\xA2" + kReplacement},
        {"lone continuation", "\xA9 2026", "\xC2\xA9 2026"},
        // Characters XML 1.0 cannot carry.
        {"controls", "a\x01" "b\x1F" "c\x7F", "a" + kReplacement + "b" + kReplacement + "c" + kReplacement},
        {"tab, line feed, carriage return kept", "a\tb\nc\rd", "a\tb\nc\rd"},
        {"c1 control in utf-8", "x\xC2\x85y", "x" + kReplacement + "y"},
        {"c1 control in latin-1", "x\x85y", "x" + kReplacement + "y"},
        {"noncharacters", "\xEF\xBF\xBE\xEF\xBF\xBF", kReplacement + kReplacement},
        {"zero byte", std::string("a\0b", 3), "a" + kReplacement + "b"},
        {"empty", "", ""},
        // Not escaped here.
        {"markup", "<a & b>", "<a & b>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.out, dpx::textUtf8(c.in.data(), c.in.size())) << c.name;
        // Text already in the string must survive, so the append form starts from a prefix.
        std::string appended = "head:";
        dpx::appendTextUtf8(c.in.data(), c.in.size(), appended);
        EXPECT_EQ("head:" + c.out, appended) << c.name;
        // Holds the expected texts to the checker as well, so the table and the checker cannot
        // disagree unnoticed.
        EXPECT_TRUE(isXmlSafeUtf8(c.out)) << c.name;
    }
    EXPECT_EQ("", dpx::textUtf8(nullptr, 0));
}

TEST(TextUtf8, FieldsAreBoundedByWidthOrZeroByte) {
    dpx::HeaderRecord h;
    // E9 throughout is not valid UTF-8, so each of the 100 bytes becomes the two bytes C3 A9.
    // Reading on into project would lengthen the result.
    std::memset(h.creator, '\xE9', sizeof h.creator);  // full, no terminator, then project
    // Seven bytes, counting the zero and the 0x01 after it. The 0x01 would come out as a
    // replacement character if the text did not stop at the zero.
    std::memcpy(h.project, "pl\xC3\xA5t\0\x01", 7);
    std::string twoHundredEAcute;
    for (int i = 0; i < 100; ++i) twoHundredEAcute += "\xC3\xA9";
    EXPECT_EQ(twoHundredEAcute, dpx::textFieldUtf8(h.creator));
    EXPECT_EQ("pl\xC3\xA5t", dpx::textFieldUtf8(h.project));
    EXPECT_EQ("", dpx::textFieldUtf8(h.copyright));
}

// Whatever the bytes, the text is XML-safe UTF-8, and valid UTF-8 comes
// through unchanged.
TEST(TextUtf8, AnyBytesGiveXmlSafeUtf8) {
    // A fixed seed gives the same inputs on every run, so a reported round can be repeated.
    std::mt19937 rng(12);
    for (int round = 0; round < 2000; ++round) {
        std::string in(rng() % 40, '\0');
        for (char& c : in) c = static_cast<char>(rng());
        const std::string out = dpx::textUtf8(in.data(), in.size());
        ASSERT_TRUE(isXmlSafeUtf8(out)) << round;
        // The output is valid already, so a second pass must not change it. This tests unchanged
        // passage in every round, while random input is seldom valid unless it is very short.
        EXPECT_EQ(out, dpx::textUtf8(out.data(), out.size())) << round;
        if (isXmlSafeUtf8(in)) {
            EXPECT_EQ(in, out) << round;
        }
    }
}

}  // namespace
