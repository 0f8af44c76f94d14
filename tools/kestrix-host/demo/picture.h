// The picture of the demo's samples and chart: colour ramps, a ring, and an
// alpha disc.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrix::demo {

// width x height pixels of `components` 16-bit samples (1 grey, 3 RGB, 4 RGBA),
// rows top to bottom.
std::vector<uint16_t> picture(uint32_t width, uint32_t height, int components);

}  // namespace kestrix::demo
