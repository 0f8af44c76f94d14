// UTF-16 text for tests, from UTF-8.
#pragma once

#include <string>

#include "sdk/win32/win32_text.h"

namespace kestrix::test {

// The first call counts the terminating zero too, and resize drops it: "ab" gives 3, then 2. A
// failed conversion yields an empty string.
inline std::u16string wide(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::u16string out(static_cast<size_t>(n > 0 ? n : 1), u'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

}  // namespace kestrix::test
