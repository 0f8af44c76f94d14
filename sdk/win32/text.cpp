/*
 * Converts strictly between UTF-8 and UTF-16 and builds the two Windows conversion calls on top.
 * Those calls work out the input length, convert into a temporary string, then either report the
 * size or copy the result. Malformed input fails the whole conversion; no replacement character is
 * ever inserted. The code page and flags arguments are ignored, so the narrow side is UTF-8
 * whatever the caller passes.
 */
#include <cstring>

#include "sdk/win32/internal/common.h"
#include "sdk/win32/win32_errors.h"
#include "sdk/win32/win32_text.h"

namespace kestrix::win32 {

// `units` is an exact count, so zero units inside the text are converted like any others. On
// failure `out` keeps what was converted so far and must not be used.
bool utf16ToUtf8(const char16_t* text, size_t units, std::string& out) {
    out.clear();
    for (size_t i = 0; i < units; ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= units) return false;
            uint32_t low = text[i + 1];
            if (low < 0xDC00 || low > 0xDFFF) return false;
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra increment skips the low half.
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

bool utf16ToUtf8(const char16_t* text, std::string& out) {
    size_t units = 0;
    while (text[units]) ++units;
    return utf16ToUtf8(text, units, out);
}

bool utf8ToUtf16(const char* text, size_t bytes, std::u16string& out) {
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t i = 0;
    while (i < bytes) {
        uint32_t c = s[i];
        int extra;
        // The smallest code point that needs this sequence length. It serves to refuse overlong
        // forms: C0 80 decodes to 0, below 0x80.
        uint32_t min;
        if (c < 0x80) {
            extra = 0;
            min = 0;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            c &= 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            c &= 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            c &= 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // The bytes left include the lead byte, so they must exceed `extra`; this keeps the loop
        // below from reading past the end.
        if (bytes - i <= static_cast<size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char b = s[i + k];
            if ((b & 0xC0) != 0x80) return false;
            c = (c << 6) | (b & 0x3F);
        }
        // Encoded surrogates are refused as well, so the output never holds an unpaired one.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += static_cast<size_t>(extra) + 1;
        if (c >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D
            // give D83D and lower ten bits 0x200 give DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return true;
}

}  // namespace kestrix::win32

using kestrix::win32::fail;

extern "C" {

int WINAPI MultiByteToWideChar(UINT, DWORD, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    if (!lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0)
        return fail(ERROR_INVALID_PARAMETER, 0);
    // With -1 the terminator is converted and counted, so "abc" yields 4. With an explicit length
    // the output is terminated only if the input included a zero.
    size_t bytes = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1
                                     : static_cast<size_t>(cbMultiByte);
    std::u16string wide;
    if (!kestrix::win32::utf8ToUtf16(lpMultiByteStr, bytes, wide))
        return fail(ERROR_NO_UNICODE_TRANSLATION, 0);
    if (wide.size() > 0x7FFFFFFF) return fail(ERROR_INVALID_PARAMETER, 0);
    // A size of zero asks for the length needed, and the output pointer is not touched.
    if (cchWideChar == 0) return static_cast<int>(wide.size());
    // A buffer that is too small receives nothing, not a partial copy.
    if (wide.size() > static_cast<size_t>(cchWideChar)) return fail(ERROR_INSUFFICIENT_BUFFER, 0);
    std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(char16_t));
    return static_cast<int>(wide.size());
}

int WINAPI WideCharToMultiByte(UINT, DWORD, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR, BOOL* lpUsedDefaultChar) {
    // Always FALSE, since text that cannot be converted fails instead of being replaced by a
    // default character.
    if (lpUsedDefaultChar) *lpUsedDefaultChar = FALSE;
    if (!lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0)
        return fail(ERROR_INVALID_PARAMETER, 0);
    size_t units = 0;
    if (cchWideChar == -1) {
        while (lpWideCharStr[units]) ++units;
        // Counts the terminator, so it is converted and included in the returned size.
        ++units;
    } else {
        units = static_cast<size_t>(cchWideChar);
    }
    std::string narrow;
    if (!kestrix::win32::utf16ToUtf8(lpWideCharStr, units, narrow))
        return fail(ERROR_NO_UNICODE_TRANSLATION, 0);
    if (narrow.size() > 0x7FFFFFFF) return fail(ERROR_INVALID_PARAMETER, 0);
    if (cbMultiByte == 0) return static_cast<int>(narrow.size());
    // Sizes here are in bytes: the single character U+20AC needs 3, so a buffer of 2 fails with
    // nothing written.
    if (narrow.size() > static_cast<size_t>(cbMultiByte)) return fail(ERROR_INSUFFICIENT_BUFFER, 0);
    std::memcpy(lpMultiByteStr, narrow.data(), narrow.size());
    return static_cast<int>(narrow.size());
}

}
