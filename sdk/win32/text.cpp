/*
 * Converts text between UTF-16 and UTF-8 by decoding one code point at a time and encoding it
 * again, then builds the two exported conversion calls on top. Each exported call checks its
 * arguments, settles the input length, converts into a temporary string, and only then answers a
 * size query, refuses a short buffer or copies, so the caller's text buffer is filled with the
 * whole result or left alone. Lengths are passed explicitly to the converters, so embedded and
 * final zeros are converted like other characters. The code page argument is ignored: the
 * multi-byte side is UTF-8.
 */
#include <cstring>

#include "sdk/win32/internal/common.h"
#include "sdk/win32/win32_errors.h"
#include "sdk/win32/win32_text.h"

namespace kestrix::win32 {

// Stops at the first unpaired surrogate and returns false; out then holds the text converted up to
// there.
bool utf16ToUtf8(const char16_t* text, size_t units, std::string& out) {
    out.clear();
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units) return false;
            uint32_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i skips
            // the low half, which the next pass would refuse as unpaired.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return true;
}

// The terminator is not counted, so it does not reach out; text must not be null.
bool utf16ToUtf8(const char16_t* text, std::string& out) {
    size_t units = 0;
    while (text[units]) ++units;
    return utf16ToUtf8(text, units, out);
}

namespace {

// The length of the well-formed sequence a lead byte starts (0: none does)
// and the range its second byte must lie in; later bytes are 0x80..0xBF.
struct LeadByte {
    int length;
    unsigned char secondLow, secondHigh;
};

// The narrowed second-byte ranges shut out overlong forms: E0 80 80 would spell U+0000 in three
// bytes, so E0 needs A0 or more. C0 and C1 start nothing for the same reason.
LeadByte leadByte(unsigned char b) {
    if (b < 0x80) return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};  // no surrogates
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};  // nothing past U+10FFFF
    return {0, 0, 0};
}

void appendCodePoint(uint32_t c, std::u16string& out) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<char16_t>(c);
    }
}

}  // namespace

bool utf8ToUtf16(const char* text, size_t bytes, std::u16string& out, bool replaceInvalid) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < bytes) {
        const LeadByte lead = leadByte(s[i]);
        // Take the bytes of the sequence while they fit it and lie within `bytes`.
        size_t taken = 1;
        // The shift leaves the lead's payload bits: masks 0x1F, 0x0F and 0x07 for lengths 2, 3 and
        // 4.
        uint32_t c = lead.length == 1 ? s[i] : s[i] & (0x7F >> lead.length);
        while (static_cast<int>(taken) < lead.length && i + taken < bytes) {
            const unsigned char b = s[i + taken];
            const bool fits = taken == 1 ? (b >= lead.secondLow && b <= lead.secondHigh) : (b & 0xC0) == 0x80;
            // The byte that does not fit is not taken and is read again as a lead: E2 82 41
            // becomes U+FFFD and then "A".
            if (!fits) break;
            c = (c << 6) | (b & 0x3F);
            ++taken;
        }
        if (lead.length == 0 || static_cast<int>(taken) < lead.length) {
            // A malformed or cut sequence: one replacement character for what was taken.
            if (!replaceInvalid) return false;
            out += static_cast<char16_t>(0xFFFD);
        } else {
            appendCodePoint(c, out);
        }
        // taken is at least 1, so the loop also gets past a byte that starts nothing.
        i += taken;
    }
    return true;
}

}  // namespace kestrix::win32

using kestrix::win32::fail;

extern "C" {

int WINAPI MultiByteToWideChar(UINT, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0)
        return fail(ERROR_INVALID_PARAMETER, 0);
    size_t bytes = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1
                                     : static_cast<size_t>(cbMultiByte);
    std::u16string wide;
    const bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    if (!kestrix::win32::utf8ToUtf16(lpMultiByteStr, bytes, wide, !strict))
        return fail(ERROR_NO_UNICODE_TRANSLATION, 0);
    if (wide.size() > 0x7FFFFFFF) return fail(ERROR_INVALID_PARAMETER, 0);
    // The query comes after the conversion, so malformed input fails it too under the strict flag.
    if (cchWideChar == 0) return static_cast<int>(wide.size());
    if (wide.size() > static_cast<size_t>(cchWideChar)) return fail(ERROR_INSUFFICIENT_BUFFER, 0);
    std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(char16_t));
    return static_cast<int>(wide.size());
}

int WINAPI WideCharToMultiByte(UINT, DWORD, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR, BOOL* lpUsedDefaultChar) {
    // Bad input fails the call instead of being substituted, so FALSE holds for each outcome.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0)
        return fail(ERROR_INVALID_PARAMETER, 0);
    size_t units = 0;
    if (cchWideChar == -1) {
        while (lpWideCharStr[units]) ++units;
        // The terminator is converted and counted: "ab" with -1 gives 3.
        ++units;
    } else {
        units = static_cast<size_t>(cchWideChar);
    }
    std::string narrow;
    if (!kestrix::win32::utf16ToUtf8(lpWideCharStr, units, narrow))
        return fail(ERROR_NO_UNICODE_TRANSLATION, 0);
    if (narrow.size() > 0x7FFFFFFF) return fail(ERROR_INVALID_PARAMETER, 0);
    if (cbMultiByte == 0) return static_cast<int>(narrow.size());
    if (narrow.size() > static_cast<size_t>(cbMultiByte)) return fail(ERROR_INSUFFICIENT_BUFFER, 0);
    std::memcpy(lpMultiByteStr, narrow.data(), narrow.size());
    return static_cast<int>(narrow.size());
}

}
