// UTF-8 to UTF-16 in the stand-in: malformed and cut characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/win32/windows.h"

namespace {

constexpr char16_t kGuard = 0xBEEF;
constexpr char16_t kReplacement = 0xFFFD;

struct Converted {
    int result;
    DWORD error;
    std::u16string text;  // the units written (result of them)
    bool guardsKept;      // the units after the result untouched
};

// Converts `bytes` of `text` (-1: up to and with its terminator) into a buffer of
// `units` followed by guard units.
Converted convert(const std::string& text, int bytes, DWORD flags, int units = 16) {
    std::vector<char16_t> buffer(static_cast<size_t>(units) + 4, kGuard);
    SetLastError(ERROR_SUCCESS);
    Converted c;
    c.result = MultiByteToWideChar(CP_UTF8, flags, text.c_str(), bytes, buffer.data(), units);
    c.error = GetLastError();
    const size_t written = c.result > 0 ? static_cast<size_t>(c.result) : 0;
    c.text.assign(buffer.data(), written);
    c.guardsKept = true;
    for (size_t i = written; i < buffer.size(); ++i) c.guardsKept = c.guardsKept && buffer[i] == kGuard;
    return c;
}

// A character of 2, 3 or 4 bytes cut at every point by an explicit length, with
// its remaining bytes still in memory behind the cut: refused under
// MB_ERR_INVALID_CHARS, one U+FFFD without it.
TEST(Win32Text, CharacterCutByAnExplicitLength) {
    const struct {
        const char* utf8;
        std::u16string utf16;
    } characters[] = {
        {"\xC3\xA9", u"\u00e9"},
        {"\xE2\x82\xAC", u"\u20ac"},
        {"\xED\x9F\xBF", u"\ud7ff"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const auto& ch : characters) {
        const std::string character = ch.utf8;
        for (const std::string& before : {std::string(), std::string("a")}) {
            const std::string text = before + character + "z";
            for (size_t cut = 1; cut <= character.size(); ++cut) {
                SCOPED_TRACE(::testing::Message() << character.size() << "-byte character, " << cut
                                                  << " byte(s) of it, " << before.size() << " before");
                const int bytes = static_cast<int>(before.size() + cut);
                const bool whole = cut == character.size();
                const std::u16string lenient = before.empty() ? u"" : u"a";

                const Converted strict = convert(text, bytes, MB_ERR_INVALID_CHARS);
                const Converted sized = convert(text, bytes, MB_ERR_INVALID_CHARS, 0);
                const Converted mended = convert(text, bytes, 0);
                if (whole) {
                    EXPECT_EQ(strict.text, lenient + ch.utf16);
                    EXPECT_EQ(mended.text, lenient + ch.utf16);
                    EXPECT_EQ(sized.result, strict.result);
                } else {
                    EXPECT_EQ(strict.result, 0);
                    EXPECT_EQ(strict.error, static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
                    EXPECT_EQ(sized.result, 0);
                    EXPECT_EQ(sized.error, static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
                    EXPECT_EQ(mended.text, lenient + kReplacement) << "one U+FFFD for the cut character";
                    EXPECT_EQ(convert(text, bytes, 0, 0).result, mended.result) << "the size asked first";
                }
                EXPECT_TRUE(strict.guardsKept);
                EXPECT_TRUE(mended.guardsKept);
            }
        }
    }
}

// Without MB_ERR_INVALID_CHARS each maximal ill-formed part is one U+FFFD and
// conversion goes on after it; with it, the call fails and writes nothing.
TEST(Win32Text, IllFormedSequences) {
    const std::u16string r(1, kReplacement);
    const struct {
        const char* what;
        std::string utf8;
        std::u16string lenient;
    } cases[] = {
        {"lone continuation byte", "a\x80z", u"a" + r + u"z"},
        {"bytes never in UTF-8", "\xC0\xC1\xF5\xFF", r + r + r + r},
        {"overlong two bytes", "\xC1\xBF", r + r},
        {"overlong three bytes", "\xE0\x9F\xBF", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"cut before a new character", "\xE2\x82" "a", r + u"a"},
        {"cut before the terminator", "\xF0\x9F\x98", r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int bytes = static_cast<int>(c.utf8.size());
        const Converted strict = convert(c.utf8, bytes, MB_ERR_INVALID_CHARS);
        EXPECT_EQ(strict.result, 0);
        EXPECT_EQ(strict.error, static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
        EXPECT_TRUE(strict.guardsKept);
        const Converted mended = convert(c.utf8, bytes, 0);
        EXPECT_EQ(mended.text, c.lenient);
        EXPECT_TRUE(mended.guardsKept);
    }
    // A zero-terminated text cut in its last character: the terminator is kept.
    const Converted terminated = convert("ab\xC3", -1, 0);
    EXPECT_EQ(terminated.text, (std::u16string{u'a', u'b', kReplacement, 0}));
    EXPECT_EQ(convert("ab\xC3", -1, MB_ERR_INVALID_CHARS).result, 0);
}

}  // namespace
