// A rectangle of an image element. Both corners are inclusive: {0, 0, 0, 0}
// is one pixel, and the whole image is {0, 0, width - 1, height - 1} in the
// orientation-aware size (HeaderRecord::imageWidth, imageHeight). Corners may
// come in either order: Reader::decodeRegion normalises the caller's Region in
// place (so it changes the object it is given); regionBufferSize does not.
#pragma once

#include <cstdint>

namespace dpx {

struct Region {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    // Puts the corners in order: left <= right, top <= bottom.
    void normalise() {
        if (left > right) {
            int32_t t = left;
            left = right;
            right = t;
        }
        if (top > bottom) {
            int32_t t = top;
            top = bottom;
            bottom = t;
        }
    }
};

}  // namespace dpx
