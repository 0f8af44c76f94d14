// Text for the host's UTF-16 fields: each byte becomes one code unit, at
// most 255 of them, then a zero unit.
#pragma once

#include <cstddef>
#include <string>

#include "sdk/premiere/pr_types.h"

namespace kestrix::premiere {

constexpr size_t kMaxUtf16Units = 255;

// Writes at most min(capacity - 1, 255) units and the terminator.
void copyUtf16(const std::string& text, prUTF16Char* out, size_t capacity);

template <size_t N>
void copyUtf16(const std::string& text, prUTF16Char (&out)[N]) {
    copyUtf16(text, out, N);
}

// A label to pass to the host for the length of a call.
class Utf16Label {
public:
    explicit Utf16Label(const std::string& text) { copyUtf16(text, units_); }
    const prUTF16Char* get() const { return units_; }

private:
    prUTF16Char units_[kMaxUtf16Units + 1];
};

}  // namespace kestrix::premiere
