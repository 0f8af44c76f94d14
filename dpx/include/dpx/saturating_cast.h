// Floating point to an unsigned integer sample, as the reader and the writer
// convert it: truncated toward zero and held to the integer type's range.
#pragma once

#include <limits>
#include <type_traits>

namespace dpx {

// 65536.0 gives 65535 as a uint16_t, -1.0 and NaN give 0, an infinity the end
// of the range it points to. Defined for every input.
template <class U, class F>
inline U saturatingCast(F x) {
    static_assert(std::is_unsigned_v<U> && std::is_floating_point_v<F>);
    if (!(x > F(0))) return 0;  // zero, negatives, NaN
    // The top as F: exact up to 32 bits in double; in float 2^32 for uint32_t,
    // where every float below it still fits.
    constexpr F top = static_cast<F>(std::numeric_limits<U>::max());
    if (x >= top) return std::numeric_limits<U>::max();
    return static_cast<U>(x);
}

}  // namespace dpx
