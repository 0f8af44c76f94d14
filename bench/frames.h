// Benchmark frames: 4096 x 3112 RGB images in the layouts the decoder reads,
// written once to a temporary folder.
#pragma once

#include <cstdint>
#include <string>

namespace kestrix::bench {

enum class FrameLayout {
    Filled10ABig,  // 10-bit filled method A, big-endian
    Packed10,      // 10-bit packed, little-endian
    Packed12,      // 12-bit packed, little-endian
    Big16,         // 16-bit big-endian: whole rows, then byte swapping
    Little16,      // 16-bit little-endian: whole rows straight into the buffer
};

// What a layout stores: bit depth, packing code, byte order.
struct FrameFormat {
    uint8_t depth;
    uint16_t packing;
    bool bigEndian;
};
FrameFormat frameFormat(FrameLayout layout);

constexpr uint32_t kFrameWidth = 4096;
constexpr uint32_t kFrameHeight = 3112;

// Path of the frame file, written on first use. A frame with another
// orientation code holds the same stored lines.
const std::string& framePath(FrameLayout layout, uint16_t orientation = 0);

const char* frameName(FrameLayout layout);

}  // namespace kestrix::bench
