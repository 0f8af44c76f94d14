// The hosts' 16-bit sample range is 0..32768; files use 0..65535.
#pragma once

#include <cstdint>

namespace kestrix::plugin {

// 0..65535 onto 0..32768: halves, rounding so that 65535 reaches 32768
// (up past 32768, down below). Branch-free: it runs once per sample.
constexpr uint16_t toHost16(uint16_t v) {
    return uint16_t((uint32_t(v) + (v > 32768)) >> 1);
}

// 0..32768 back onto 0..65535; the inverse of toHost16 on its image. Values
// past the host's range saturate at 65535.
constexpr uint16_t fromHost16(uint16_t v) {
    const uint32_t wide = 2 * uint32_t(v) - (v > 16384);
    return uint16_t(wide < 65535 ? wide : 65535);
}

}  // namespace kestrix::plugin
