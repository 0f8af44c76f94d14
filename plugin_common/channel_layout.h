// Which DPX elements a host can show, and as what: the one rule by which
// every plug-in opens or refuses a file.
#pragma once

#include <cstdint>

namespace kestrix::plugin {

// The channel sets a host can show, named in the file's component order.
enum class ChannelLayout {
    NotShowable,  // no grey or RGB picture: the plug-in refuses the element
    Grey,         // one component, shown as a grey level
    RGB,          // R, G, B
    RGBA,         // R, G, B, A
    ABGR,         // A, B, G, R: the host gets them as R, G, B, A
};

// The layout of an element with this descriptor; NotShowable for every code
// the hosts cannot show without colour conversion or guessing.
ChannelLayout channelLayout(uint8_t descriptor);

// Components per pixel of a layout: 1, 3 or 4; 0 for NotShowable.
int channelCount(ChannelLayout layout);

}  // namespace kestrix::plugin
