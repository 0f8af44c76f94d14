// A rectangle of an image element, corners inclusive.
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
