// Which descriptors the hosts show, and as what.
#include <gtest/gtest.h>

#include <map>

#include "dpx/code_lists.h"
#include "plugin_common/channel_layout.h"

namespace {

using kestrix::plugin::ChannelLayout;
using kestrix::plugin::channelCount;
using kestrix::plugin::channelLayout;

// Every code from 0 to 255: the showable ones as listed, the rest refused
// (colour difference 7 and 100-103, composite video 9, user defined 0 and
// 150-156, the unused 255 and every code outside the list).
TEST(ChannelLayout, EveryDescriptorCode) {
    const std::map<int, ChannelLayout> showable = {
        {1, ChannelLayout::Grey},   {2, ChannelLayout::Grey},  {3, ChannelLayout::Grey},
        {4, ChannelLayout::Grey},   {6, ChannelLayout::Grey},  {8, ChannelLayout::Grey},
        {50, ChannelLayout::RGB},   {51, ChannelLayout::RGBA}, {52, ChannelLayout::ABGR},
    };
    for (int code = 0; code < 256; ++code) {
        const auto it = showable.find(code);
        const ChannelLayout expected = it == showable.end() ? ChannelLayout::NotShowable : it->second;
        EXPECT_EQ(channelLayout(static_cast<uint8_t>(code)), expected) << code;
    }
}

// A layout holds as many channels as the library reads components.
TEST(ChannelLayout, ChannelCountMatchesTheElement) {
    for (int code = 0; code < 256; ++code) {
        const ChannelLayout layout = channelLayout(static_cast<uint8_t>(code));
        if (layout == ChannelLayout::NotShowable) continue;
        EXPECT_EQ(channelCount(layout), dpx::descriptorComponentCount(static_cast<uint8_t>(code))) << code;
    }
    EXPECT_EQ(channelCount(ChannelLayout::NotShowable), 0);
}

}  // namespace
