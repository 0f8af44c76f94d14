// Floating-point samples at and beyond the edges of the integer sample types,
// and what each integer type holds of them: truncated toward zero and held to
// the type's range, NaN as 0. Reader and writer tests share the one table.
#pragma once

#include <cstdint>
#include <limits>

namespace kestrix::test {

struct SaturationCase {
    double value;
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
};

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();

inline constexpr SaturationCase kSaturationCases[] = {
    {-1.0, 0, 0, 0},
    {-0.5, 0, 0, 0},
    {0.0, 0, 0, 0},
    {0.5, 0, 0, 0},
    {255.9, 255, 255, 255},
    {256.0, 255, 256, 256},
    {65535.5, 255, 65535, 65535},
    {65536.0, 255, 65535, 65536},
    {1e30, 255, 65535, 0xFFFFFFFF},
    {-1e30, 0, 0, 0},
    {kInfinity, 255, 65535, 0xFFFFFFFF},
    {-kInfinity, 0, 0, 0},
    {std::numeric_limits<double>::quiet_NaN(), 0, 0, 0},
};

}  // namespace kestrix::test
