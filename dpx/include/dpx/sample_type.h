// Sample type of a caller's image buffer, shared by reader and writer.
//
// What the reader delivers, by the element's bit depth (no value is ever
// normalised to 0..1 or scaled by a maximum):
//   8-bit v      UInt8 v; UInt16 v x 257; UInt32 v x 0x01010101;
//                Float32 / Float64 the integer v (255 reads 255.0).
//   10, 12-bit   first widened to 16 bits by repeating the top bits in the low
//                ones: 10-bit u = (v << 6) | (v >> 4), 12-bit u = (v << 4) | (v >> 8);
//                then as a 16-bit sample u (so Float32 gets u, not v).
//   16-bit v     UInt8 v >> 8 (the high byte, no rounding); UInt16 v;
//                UInt32 v x 65537; Float32 / Float64 the integer v.
//   32, 64-bit   to an integer type: truncated toward zero and held to the
//                type's range (saturatingCast): 300.0 reads 255 as UInt8,
//                -1.0 reads 0, NaN gives 0.
//                Float32 to Float64 exact; Float64 to Float32 the nearest float.
// 1-bit and run-length-encoded elements are not decoded (Reader::canDecode).
//
// The writer takes UInt8, UInt16, Float32 and Float64 (not UInt32). Toward an
// 8-bit element UInt16 keeps v >> 8; toward 10, 12 and 16 bits each sample is
// first a 16-bit value (UInt8 v x 257) and keeps its top 10, 12 or 16 bits.
// Floating point toward an integer depth is truncated and held to the range of
// that 8 or 16-bit value as above (65536.0 keeps 65535), never scaled;
// integers toward 32 or 64 bits keep their value.
#pragma once

#include <cstdint>

namespace dpx {

enum class SampleType : int {
    UInt8 = 0,    // 1 byte
    UInt16 = 1,   // 2 bytes
    UInt32 = 2,   // 4 bytes
    Float32 = 3,  // 4 bytes
    Float64 = 4,  // 8 bytes
};

}  // namespace dpx
