// The hosts' 16-bit sample range is 0..32768; files use 0..65535.
#pragma once

#include <cstdint>

namespace kestrix::plugin {

// 0..65535 onto 0..32768: halves, rounding so that 65535 reaches 32768.
constexpr uint16_t toHost16(uint16_t v) {
    return v <= 32768 ? uint16_t(v >> 1) : uint16_t(((v - 1) >> 1) + 1);
}

// 0..32768 back onto 0..65535; the inverse of toHost16 on its image. Values
// past the host's range saturate at 65535.
constexpr uint16_t fromHost16(uint16_t v) {
    return v <= 16384 ? uint16_t(2 * v) : v <= 32768 ? uint16_t(2 * v - 1) : uint16_t(65535);
}

}  // namespace kestrix::plugin
