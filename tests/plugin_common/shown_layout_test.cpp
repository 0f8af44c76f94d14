// Which elements a host can show, and where their channels lie.
#include <gtest/gtest.h>

#include "plugin_common/shown_layout.h"

namespace {

using kestrix::plugin::Shown;
using kestrix::plugin::shownLayout;

// A position is the index of a channel's sample within its pixel, -1 where the channel is absent.
// Code 52 stores alpha first, so red lies at 3 and alpha at 0; a grey element names its single
// sample as red. Elements that cannot be shown still report a component count, 5 for 153, and the
// codes 5 and 200 report 1.
TEST(ShownLayout, EveryDescriptorCode) {
    struct Case {
        int descriptor;
        Shown shown;
        int components, red, green, blue, alpha;
    } const cases[] = {
        {50, Shown::Rgb, 3, 0, 1, 2, -1},      {51, Shown::Rgba, 4, 0, 1, 2, 3},
        {52, Shown::Rgba, 4, 3, 2, 1, 0},      {151, Shown::Rgb, 3, 0, 1, 2, -1},
        {152, Shown::Rgba, 4, 0, 1, 2, 3},     {0, Shown::Grey, 1, 0, -1, -1, -1},
        {1, Shown::Grey, 1, 0, -1, -1, -1},    {4, Shown::Grey, 1, 0, -1, -1, -1},
        {6, Shown::Grey, 1, 0, -1, -1, -1},    {9, Shown::Grey, 1, 0, -1, -1, -1},
        {7, Shown::Grey, 1, 0, -1, -1, -1},    {8, Shown::Grey, 1, 0, -1, -1, -1},
        {100, Shown::Nothing, 2, -1, -1, -1, -1}, {101, Shown::Nothing, 3, -1, -1, -1, -1},
        {102, Shown::Nothing, 3, -1, -1, -1, -1}, {103, Shown::Nothing, 4, -1, -1, -1, -1},
        {150, Shown::Nothing, 2, -1, -1, -1, -1}, {153, Shown::Nothing, 5, -1, -1, -1, -1},
        {156, Shown::Nothing, 8, -1, -1, -1, -1}, {255, Shown::Nothing, 1, -1, -1, -1, -1},
        {5, Shown::Nothing, 1, -1, -1, -1, -1},   {200, Shown::Nothing, 1, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        const auto l = shownLayout(uint8_t(c.descriptor));
        EXPECT_EQ(l.shown, c.shown) << c.descriptor;
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<int>{l.components, l.red, l.green, l.blue, l.alpha}),
                  (std::vector<int>{c.components, c.red, c.green, c.blue, c.alpha}))
            << c.descriptor;
    }
}

// The positions of a shown element are distinct samples of its pixel.
TEST(ShownLayout, PositionsLieWithinThePixel) {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int d = 0; d < 256; ++d) {
        const auto l = shownLayout(uint8_t(d));
        if (l.shown == Shown::Nothing) continue;
        const int channels[] = {l.red, l.green, l.blue, l.alpha};
        for (int i = 0; i < 4; ++i) {
            // An absent channel passes as well, since -1 is below the component count.
            EXPECT_LT(channels[i], l.components) << d;
            if (channels[i] < 0) continue;
            for (int j = 0; j < i; ++j) EXPECT_NE(channels[i], channels[j]) << d;
        }
    }
}

}  // namespace
