// A rendered host row turned into DPX samples: R, G, B (and A) per pixel,
// 16-bit values brought back to the full range.
#pragma once

#include <cstdint>

#include "premiere/host_pixels.h"

namespace kestrix::premiere {

template <typename Pixel, typename Sample>
void hostRowToSamples(const Pixel* source, Sample* destination, int32_t width, bool alpha) {
    for (int32_t x = 0; x < width; ++x, ++source) {
        *destination++ = Pixel::toSample(source->r);
        *destination++ = Pixel::toSample(source->g);
        *destination++ = Pixel::toSample(source->b);
        if (alpha) *destination++ = Pixel::toSample(source->a);
    }
}

}  // namespace kestrix::premiere
