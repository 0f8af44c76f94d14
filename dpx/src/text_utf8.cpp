// Header text as XML-safe UTF-8.
#include "dpx/text_utf8.h"

#include <cstdint>

namespace dpx {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

// Length of the UTF-8 sequence at `s` (at most `n` bytes) and its code
// point; 0 when the bytes there are not a well-formed sequence (overlong
// forms, surrogates and values past U+10FFFF included).
size_t decodeUtf8(const unsigned char* s, size_t n, uint32_t& cp) {
    // Reads a byte unconditionally, so n must be at least 1.
    const unsigned char b = s[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    // C0 and C1 are left out because they could only start overlong forms.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
        // After E0, a second byte below A0 would be overlong; after ED, one above 9F would give a
        // surrogate.
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
        // Likewise F0 needs at least 90 to avoid an overlong form, and F4 at most 8F to stay
        // within U+10FFFF.
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (length > n) return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char c = s[i];
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
        // For C3 A9, cp goes from 3 to (3 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (c & 0x3F);
    }
    return length;
}

bool isUtf8(const unsigned char* s, size_t n) {
    uint32_t cp;
    for (size_t i = 0; i < n;) {
        const size_t length = decodeUtf8(s + i, n - i, cp);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

bool xmlCarries(uint32_t cp) {
    if (cp < 0x20) return cp == 0x09 || cp == 0x0A || cp == 0x0D;
    // XML 1.0 permits DEL and the C1 controls but discourages them; here they are replaced too.
    if (cp >= 0x7F && cp <= 0x9F) return false;
    return cp != 0xFFFE && cp != 0xFFFF;
}

void appendCodePoint(uint32_t cp, std::string& out) {
    if (!xmlCarries(cp)) cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

void appendTextUtf8(const char* text, size_t length, std::string& out) {
    if (!text || length == 0) return;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    // Decided once for the whole text: a single malformed sequence makes every byte be read as
    // Latin-1.
    const bool utf8 = isUtf8(s, length);
    uint32_t cp;
    for (size_t i = 0; i < length;) {
        if (utf8) {
            // Cannot return 0 here, since isUtf8 accepted the same bytes, so the loop advances.
            i += decodeUtf8(s + i, length - i, cp);
        } else {
            // A Latin-1 byte is its own code point: E9 becomes U+00E9, written as C3 A9.
            cp = s[i++];
        }
        appendCodePoint(cp, out);
    }
}

std::string textUtf8(const char* text, size_t length) {
    std::string out;
    // Only a starting size: a NUL, for one, does not end the text but grows into the three bytes
    // of U+FFFD.
    out.reserve(length);
    appendTextUtf8(text, length, out);
    return out;
}

}  // namespace dpx
