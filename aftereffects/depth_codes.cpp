/*
 * Maps component counts, bit widths and host depth codes onto one another without keeping state;
 * channelCount and sixteenBitDepth have a fallback for codes they don't list.
 */
#include "aftereffects/depth_codes.h"

namespace kestrix::aftereffects {

A_short depthCodeOf(int components, int bitsPerChannel) {
    // Colour codes are bits per pixel: 3 components of 16 bits give 48.
    if (components >= 3) return static_cast<A_short>(components * bitsPerChannel);
    return bitsPerChannel == 8 ? AEIO_Depth_GRAY_8 : AEIO_Depth_GRAY_16;
}

int channelCount(A_short depthCode) {
    switch (depthCode) {
    case AEIO_Depth_32: case AEIO_Depth_64: case AEIO_Depth_128: return 4;
    case AEIO_Depth_GRAY_8: case AEIO_Depth_GRAY_16: return 1;
    default: return 3;
    }
}

A_short sixteenBitDepth(A_short depthCode) {
    switch (depthCode) {
    case AEIO_Depth_24: return AEIO_Depth_48;
    case AEIO_Depth_32: return AEIO_Depth_64;
    case AEIO_Depth_GRAY_8: return AEIO_Depth_GRAY_16;
    default: return depthCode;
    }
}

}  // namespace kestrix::aftereffects
