// Overflow-checked 64-bit arithmetic for sizes and positions taken from a header.
#pragma once

#include <cstdint>

namespace dpx {

// Each returns false (and leaves `out` unspecified) when the result does not fit.
inline bool checkedAdd(uint64_t a, uint64_t b, uint64_t& out) {
    return !__builtin_add_overflow(a, b, &out);
}

inline bool checkedMul(uint64_t a, uint64_t b, uint64_t& out) {
    return !__builtin_mul_overflow(a, b, &out);
}

// Largest byte position a stream seek can reach.
constexpr uint64_t kMaxStreamPosition = 0x7FFFFFFF;

}  // namespace dpx
