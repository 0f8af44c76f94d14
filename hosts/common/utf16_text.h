// UTF-16 text (char16_t, the hosts' wide strings) to and from UTF-8.
#pragma once

#include <string>

namespace kestrix::host {

// Malformed input gives an empty result (a bad path is refused, never mended).
std::u16string toUtf16(const std::string& utf8);
std::string toUtf8(const std::u16string& utf16);

}  // namespace kestrix::host
