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

// Largest byte position the library reads or writes at: a file's offsets are
// unsigned 32-bit. Positions past 2^31 - 1 are reached in steps, as one seek
// takes a signed 32-bit offset.
constexpr uint64_t kMaxStreamPosition = 0xFFFFFFFF;

}  // namespace dpx
