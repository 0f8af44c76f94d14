// Text handed to the host in its fixed-size character fields.
#pragma once

#include <cstddef>
#include <string>

namespace kestrix::premiere {

// Copies as much of the UTF-8 `text` as fits in `capacity` - 1 bytes, never
// splitting a character, and terminates it. Nothing for a capacity of 0.
void copyHostText(const std::string& text, char* field, size_t capacity);

template <size_t N>
void copyHostText(const std::string& text, char (&field)[N]) {
    copyHostText(text, field, N);
}

}  // namespace kestrix::premiere
