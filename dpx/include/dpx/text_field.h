// Fixed-width text fields: zero-padded when shorter, no terminator when full.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

namespace dpx {

// Length of the text in a field of `width` bytes, bounded by the width.
inline size_t textFieldLength(const char* field, size_t width) {
    const void* end = std::memchr(field, 0, width);
    return end ? static_cast<size_t>(static_cast<const char*>(end) - field) : width;
}

// Copies at most `width` bytes of a terminated text into the field and
// fills the rest with zero bytes. A null text empties the field.
inline void setTextField(char* field, size_t width, const char* text) {
    const size_t n = text ? strnlen(text, width) : 0;
    std::memmove(field, text ? text : "", n);
    std::memset(field + n, 0, width - n);
}

template <size_t N>
void setTextField(char (&field)[N], const char* text) {
    setTextField(field, N, text);
}

template <size_t N>
std::string textFieldString(const char (&field)[N]) {
    return std::string(field, textFieldLength(field, N));
}

}  // namespace dpx
