#include "plugin_common/channel_layout.h"

#include "dpx/code_lists.h"

namespace kestrix::plugin {

namespace {

struct Showable {
    dpx::Descriptor descriptor;
    ChannelLayout layout;
};

// Every descriptor a host can show. The rest are refused:
// - colour difference, 7 (Cb and Cr samples alternate along a line) and
//   100-103 (Cb, Y, Cr): shown as grey or RGB their colours would be wrong;
// - composite video, 9: colour rides on a subcarrier, the samples are no
//   grey levels;
// - user defined, 0 and 150-156: the components mean what their writer chose;
// - 255, an unused element, and codes outside the list, whose component
//   count is not known.
constexpr Showable kShowable[] = {
    // A single channel of a picture shows as grey.
    {dpx::Descriptor::Red, ChannelLayout::Grey},
    {dpx::Descriptor::Green, ChannelLayout::Grey},
    {dpx::Descriptor::Blue, ChannelLayout::Grey},
    {dpx::Descriptor::Alpha, ChannelLayout::Grey},
    {dpx::Descriptor::Luma, ChannelLayout::Grey},
    {dpx::Descriptor::Depth, ChannelLayout::Grey},
    {dpx::Descriptor::RGB, ChannelLayout::RGB},
    {dpx::Descriptor::RGBA, ChannelLayout::RGBA},
    {dpx::Descriptor::ABGR, ChannelLayout::ABGR},
};

}  // namespace

ChannelLayout channelLayout(uint8_t descriptor) {
    for (const Showable& s : kShowable)
        if (static_cast<uint8_t>(s.descriptor) == descriptor) return s.layout;
    return ChannelLayout::NotShowable;
}

int channelCount(ChannelLayout layout) {
    switch (layout) {
    case ChannelLayout::Grey: return 1;
    case ChannelLayout::RGB: return 3;
    case ChannelLayout::RGBA:
    case ChannelLayout::ABGR: return 4;
    case ChannelLayout::NotShowable: break;
    }
    return 0;
}

}  // namespace kestrix::plugin
