// Overflow-checked sums and products at the edge of 64 bits.
#include <gtest/gtest.h>

#include <cstdint>

#include "dpx/checked_math.h"

namespace {

// Tries 64-bit unsigned products and sums on both sides of 2^64, where a check that is off by one
// would show. Each table row runs through checkedMul or checkedAdd in both operand orders, because
// a check may treat its operands differently; the returned flag is compared every time, the result
// just when it fits.
constexpr uint64_t kMax = UINT64_MAX;
constexpr uint64_t k2To32 = uint64_t(1) << 32;
constexpr uint64_t k2To63 = uint64_t(1) << 63;

struct MathCase {
    const char* name;
    uint64_t a, b;
    bool fits;
    uint64_t result;  // when it fits
};

TEST(CheckedMath, Products) {
    // 2^64 - 1 is divisible by 3, so 3 x (kMax / 3) is exactly kMax, and one more in the second
    // factor gives 2^64 + 2, which would wrap to 2.
    const MathCase cases[] = {
        {"exactly 2^64", k2To32, k2To32, false, 0},
        {"2^63 x 2", k2To63, 2, false, 0},
        {"just below 2^64", k2To32 - 1, k2To32 + 1, true, kMax},
        {"3 x (2^64 - 1) / 3", 3, kMax / 3, true, kMax},
        {"just past 2^64", 3, kMax / 3 + 1, false, 0},
        {"2^32 x (2^32 - 1)", k2To32, k2To32 - 1, true, kMax - k2To32 + 1},
        {"far past", kMax, kMax, false, 0},
        {"far past, one large", kMax, 2, false, 0},
        {"largest x 1", kMax, 1, true, kMax},
        {"largest x 0", kMax, 0, true, 0},
    };
    for (const MathCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool swapped : {false, true}) {
            // A start value no row expects, so a call that reports success without writing its
            // result fails.
            uint64_t out = 12345;
            EXPECT_EQ(c.fits, dpx::checkedMul(swapped ? c.b : c.a, swapped ? c.a : c.b, out));
            if (c.fits) {
                EXPECT_EQ(c.result, out);
            }
        }
    }
}

TEST(CheckedMath, Sums) {
    const MathCase cases[] = {
        {"exactly 2^64", kMax, 1, false, 0},
        {"2^63 + 2^63", k2To63, k2To63, false, 0},
        {"just below 2^64", kMax - 1, 1, true, kMax},
        {"2^63 + 2^63 - 1", k2To63, k2To63 - 1, true, kMax},
        {"far past", kMax, kMax, false, 0},
        {"largest + 0", kMax, 0, true, kMax},
    };
    for (const MathCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool swapped : {false, true}) {
            uint64_t out = 12345;
            EXPECT_EQ(c.fits, dpx::checkedAdd(swapped ? c.b : c.a, swapped ? c.a : c.b, out));
            if (c.fits) {
                EXPECT_EQ(c.result, out);
            }
        }
    }
}

}  // namespace
