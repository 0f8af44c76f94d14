// UTF-16 text reduced to the low byte of each unit, up to its terminating zero.
#pragma once

#include <string>

namespace kestrix::hoststreams {

inline std::string lowByteText(const char16_t* text) {
    std::string out;
    if (!text) return out;
    for (; *text; ++text) out += static_cast<char>(*text & 0xFF);
    return out;
}

}  // namespace kestrix::hoststreams
