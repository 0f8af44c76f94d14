// Byte reversal of runs of 2-, 4- and 8-byte units in a buffer of any alignment.
#pragma once
#include "internal/guard.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dpx {

// The shifts work on an int, so the cast drops the bits above 15: 0x1234 gives 0x123412, then
// 0x3412.
inline uint16_t reverseBytes(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }
inline uint32_t reverseBytes(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t reverseBytes(uint64_t v) { return __builtin_bswap64(v); }

// Counts units, not bytes: the buffer must hold units * sizeof(UNIT) bytes, and zero units leave
// it untouched.
template <class UNIT>
inline void swapUnits(void* data, size_t units) {
    unsigned char* p = static_cast<unsigned char*>(data);
    for (size_t i = 0; i < units; ++i, p += sizeof(UNIT)) {
        UNIT v;
        // Copying through v allows an address that is not a multiple of the unit's size.
        std::memcpy(&v, p, sizeof v);
        v = reverseBytes(v);
        std::memcpy(p, &v, sizeof v);
    }
}

inline void swapUnits16(void* data, size_t units) { swapUnits<uint16_t>(data, units); }
inline void swapUnits32(void* data, size_t units) { swapUnits<uint32_t>(data, units); }
inline void swapUnits64(void* data, size_t units) { swapUnits<uint64_t>(data, units); }

}  // namespace dpx
