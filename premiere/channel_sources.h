// Where a host pixel's B, G, R and A come from among an element's samples of
// one pixel, for each layout a host can show.
#pragma once

#include "plugin_common/channel_layout.h"

namespace kestrix::premiere {

struct ChannelSources {
    int stride;  // samples per pixel in the element; 0 when the layout is not shown
    int red;
    int green;
    int blue;
    int alpha;   // -1: the element has none and the host's full alpha is used
};

constexpr ChannelSources channelSources(plugin::ChannelLayout layout) {
    switch (layout) {
    case plugin::ChannelLayout::Grey: return {1, 0, 0, 0, -1};
    case plugin::ChannelLayout::RGB: return {3, 0, 1, 2, -1};
    case plugin::ChannelLayout::RGBA: return {4, 0, 1, 2, 3};
    case plugin::ChannelLayout::ABGR: return {4, 3, 2, 1, 0};
    case plugin::ChannelLayout::NotShowable: break;
    }
    return {0, 0, 0, 0, -1};
}

}  // namespace kestrix::premiere
