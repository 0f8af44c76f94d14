// Which element layouts a host shows, and where each channel comes from.
#include <gtest/gtest.h>

#include "plugin_common/host_layout.h"

namespace {

using kestrix::plugin::channelSources;
using kestrix::plugin::HostLayout;
using kestrix::plugin::hostLayoutOf;

// Codes 0 to 9 except 5 count as grey here. That is wider than channelLayout, which refuses 0, 7
// and 9.
TEST(HostLayout, EveryDescriptorCode) {
    for (int code = 0; code < 256; ++code) {
        HostLayout expected = HostLayout::None;
        if (code <= 9 && code != 5) expected = HostLayout::Grey;
        if (code == 50) expected = HostLayout::RGB;
        if (code == 51) expected = HostLayout::RGBA;
        if (code == 52) expected = HostLayout::ABGR;
        EXPECT_EQ(hostLayoutOf(uint8_t(code)), expected) << code;
    }
}

// Each source is an offset within one pixel and stride is the samples per pixel, so ABGR has alpha
// at 0 and red at 3.
TEST(HostLayout, ChannelSourcesInFileOrder) {
    const auto abgr = channelSources(HostLayout::ABGR);
    EXPECT_EQ(abgr.stride, 4);
    EXPECT_EQ(abgr.alpha, 0);
    EXPECT_EQ(abgr.blue, 1);
    EXPECT_EQ(abgr.green, 2);
    EXPECT_EQ(abgr.red, 3);
    const auto rgb = channelSources(HostLayout::RGB);
    EXPECT_EQ(rgb.stride, 3);
    // -1 marks a missing alpha, since 0 is a real offset.
    EXPECT_EQ(rgb.alpha, -1);
    EXPECT_EQ(rgb.blue, 2);
    const auto grey = channelSources(HostLayout::Grey);
    EXPECT_EQ(grey.stride, 1);
    // Grey feeds all three colours from its single sample.
    EXPECT_EQ(grey.red + grey.green + grey.blue, 0);
    EXPECT_EQ(channelSources(HostLayout::None).stride, 0);
}

}  // namespace
