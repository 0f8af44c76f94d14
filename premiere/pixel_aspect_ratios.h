// The pixel aspect ratios the exporter offers, in the order shown.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrix::premiere {

struct PixelAspectRatio {
    int32_t numerator;
    int32_t denominator;
    const char* label;
};

inline constexpr PixelAspectRatio kPixelAspectRatios[] = {
    {1, 1, "Square pixels (1.0)"},
    {10, 11, "D1/DV NTSC (0.9091)"},
    {40, 33, "D1/DV NTSC Widescreen 16:9 (1.2121)"},
    {768, 702, "D1/DV PAL (1.0940)"},
    {1024, 702, "D1/DV PAL Widescreen 16:9 (1.4587)"},
    {2, 1, "Anamorphic 2:1 (2.0)"},
    {4, 3, "HD Anamorphic 1080 (1.3333)"},
    {3, 2, "DVCPRO HD (1.5)"},
};

// The declared range of the parameter.
inline constexpr PixelAspectRatio kNarrowestAspect = {10, 11, ""};
inline constexpr PixelAspectRatio kWidestAspect = {2, 1, ""};

}  // namespace kestrix::premiere
