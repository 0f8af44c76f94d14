// Byte reversal of numeric fields in place.
#pragma once
#include "internal/guard.h"

#include <cstdint>
#include <cstring>

namespace dpx {

inline uint16_t swap16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
inline uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t swap64(uint64_t v) { return __builtin_bswap64(v); }

inline void swapInPlace(uint16_t& v) { v = swap16(v); }
inline void swapInPlace(uint32_t& v) { v = swap32(v); }
// The bits are reversed as an integer, so no numeric conversion touches them: 1.0f is 0x3F800000
// and its bits become 0x0000803F. A second call restores the value.
inline void swapInPlace(float& v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    bits = swap32(bits);
    std::memcpy(&v, &bits, 4);
}

}  // namespace dpx
