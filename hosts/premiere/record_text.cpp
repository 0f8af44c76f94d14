/*
 * Moves text between fixed-size interface arrays and std::string, reading no further than the
 * given capacity and converting UTF-16 to and from UTF-8.
 */
#include "hosts/premiere/record_text.h"

#include <algorithm>

#include "hosts/common/utf16_text.h"

namespace kestrix::host::premiere {

bool terminatedText(const char* text, size_t capacity, std::string& out) {
    out.clear();
    if (!text) return false;
    for (size_t i = 0; i < capacity; ++i) {
        if (!text[i]) return true;
        out += text[i];
    }
    return false;
}

bool terminatedText(const prUTF16Char* text, size_t capacity, std::string& out) {
    out.clear();
    if (!text) return false;
    std::u16string units;
    bool terminated = false;
    for (size_t i = 0; i < capacity; ++i) {
        if (!text[i]) {
            terminated = true;
            break;
        }
        units += text[i];
    }
    // Converted after the loop, not unit by unit, because a surrogate pair needs both halves
    // together.
    out = toUtf8(units);
    return terminated;
}

bool copyText(const std::string& utf8, prUTF16Char* out, size_t capacity) {
    const std::u16string units = toUtf16(utf8);
    // Equality fails too, since the terminator needs a unit: capacity 4 holds three units.
    if (!out || units.size() >= capacity) return false;
    std::copy(units.begin(), units.end(), out);
    out[units.size()] = 0;
    return true;
}

}  // namespace kestrix::host::premiere
