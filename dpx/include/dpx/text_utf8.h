// Header text as UTF-8 that XML 1.0 and JSON carry as it is.
//
// A text whose bytes are valid UTF-8 is taken as UTF-8, any other text as
// ISO 8859-1, one character per byte; the choice is made for the whole text.
// Characters XML 1.0 cannot carry become U+FFFD: control characters other
// than tab, line feed and carriage return (the C1 controls and DEL as well),
// and the noncharacters U+FFFE and U+FFFF. Nothing is escaped here.
//
// Plain functions of their arguments: safe on any thread.
#pragma once

#include <cstddef>
#include <string>

#include "dpx/text_field.h"

namespace dpx {

// Appends the `length` bytes at `text` to `out` as UTF-8. Zero bytes among
// them are control characters too.
void appendTextUtf8(const char* text, size_t length, std::string& out);

// The `length` bytes at `text` as UTF-8.
std::string textUtf8(const char* text, size_t length);

// A fixed-width header text field as UTF-8, bounded by its width or its
// first zero byte.
template <size_t N>
std::string textFieldUtf8(const char (&field)[N]) {
    return textUtf8(field, textFieldLength(field, N));
}

}  // namespace dpx
