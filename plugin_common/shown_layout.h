// How a host shows an image element: as grey, RGB or RGBA, or not at all, and
// where each colour channel lies among a pixel's samples in the file.
#pragma once

#include <cstdint>

namespace kestrix::plugin {

enum class Shown {
    Nothing,  // Y'CbCr (100 to 103), 2 or 5 to 8 components, no element (255), unknown codes
    Grey,     // one component: each sample is the pixel's grey value
    Rgb,      // three components
    Rgba,     // four components
};

// Positions within one pixel's samples, in the file's component order;
// -1 where the element has no such channel (grey has only `red`).
struct ShownLayout {
    Shown shown;
    int components;  // samples per pixel in the element
    int red;
    int green;
    int blue;
    int alpha;
};

// The layout of an element with this descriptor. R, G, B (50) and user-defined
// three-component elements (151) are red, green, blue in that order; R, G, B,
// A (51) and user-defined four-component ones (152) add alpha last; A, B, G, R
// (52) is reversed. The one-component codes 0 to 4 and 6 to 9 are grey.
ShownLayout shownLayout(uint8_t descriptor);

}  // namespace kestrix::plugin
