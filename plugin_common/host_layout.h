// How a host shows an element's pixels: which DPX descriptors become grey,
// RGB or RGBA pictures, and where each host channel comes from in a pixel's
// samples. Elements of any other descriptor (YCbCr, two or five to eight
// components, user layouts, unknown codes) are not shown.
#pragma once

#include <cstdint>

namespace kestrix::plugin {

enum class HostLayout {
    None,  // not shown
    Grey,  // one component: red = green = blue = the sample, no alpha
    RGB,   // descriptor 50
    RGBA,  // descriptor 51
    ABGR,  // descriptor 52
};

// Descriptors 0 to 4 and 6 to 9 (one component each) are grey; 50, 51 and 52
// are themselves; every other code is None.
HostLayout hostLayoutOf(uint8_t descriptor);

// Where a host pixel's channels lie among the element's samples of a pixel.
struct ChannelSources {
    int stride;  // samples per pixel in the element; 0 for HostLayout::None
    int red;
    int green;
    int blue;
    int alpha;   // -1: the element has none, the host's full alpha is used
};

constexpr ChannelSources channelSources(HostLayout layout) {
    switch (layout) {
    case HostLayout::Grey: return {1, 0, 0, 0, -1};
    case HostLayout::RGB: return {3, 0, 1, 2, -1};
    case HostLayout::RGBA: return {4, 0, 1, 2, 3};
    case HostLayout::ABGR: return {4, 3, 2, 1, 0};
    case HostLayout::None: break;
    }
    return {0, 0, 0, 0, -1};
}

}  // namespace kestrix::plugin
