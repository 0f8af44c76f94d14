// The values a header field holds when it carries no information: all bits
// set for integers, a quiet NaN for reals. The element reference quantities
// are the exception: 0xFFFFFFFF converted to a float.
#pragma once

#include <cstdint>

namespace dpx {

constexpr uint8_t kUndefinedU8 = 0xFF;
constexpr uint16_t kUndefinedU16 = 0xFFFF;
constexpr uint32_t kUndefinedU32 = 0xFFFFFFFF;
constexpr uint32_t kUndefinedR32Bits = 0x7FC00000;       // quiet NaN
constexpr float kUndefinedQuantity = 4294967296.0f;
constexpr uint32_t kUndefinedQuantityBits = 0x4F800000;  // kUndefinedQuantity

}  // namespace dpx
