/*
 * Computes a test picture from the pixel coordinates alone, so equal arguments give equal samples,
 * interleaved pixel by pixel.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>

namespace kestrix::demo {

std::vector<uint16_t> picture(uint32_t width, uint32_t height, int components) {
    std::vector<uint16_t> samples(size_t(width) * height * size_t(components));
    const double cx = (width - 1) / 2.0, cy = (height - 1) / 2.0;
    const double radius = std::min(width, height) / 2.0;
    size_t i = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Dividing by size - 1 puts the last column and row at exactly 1.0, so both sizes must
            // be at least 2.
            const double u = double(x) / (width - 1), v = double(y) / (height - 1);
            const double d = std::hypot(x - cx, y - cy) / radius;
            const double ring = 0.5 + 0.5 * std::cos(d * 12.0);
            const double rgb[3] = {u, v, ring * (1.0 - 0.5 * u)};
            if (components == 1) {
                samples[i++] = uint16_t(std::lround(65535.0 * (0.5 * u + 0.5 * ring * v)));
                continue;
            }
            for (int c = 0; c < 3; ++c) samples[i++] = uint16_t(std::lround(65535.0 * rgb[c]));
            // Opaque up to d = 0.5, then falling to 0 at d = 1.5; d = 1 gives 32768.
            if (components == 4) samples[i++] = uint16_t(std::lround(65535.0 * std::clamp(1.5 - d, 0.0, 1.0)));
        }
    }
    return samples;
}

}  // namespace kestrix::demo
