/*
 * Turns a descriptor into a channel set and the sample position of each channel, by one switch
 * without state.
 */
#include "plugin_common/shown_layout.h"

#include "dpx/code_lists.h"

namespace kestrix::plugin {

ShownLayout shownLayout(uint8_t descriptor) {
    using dpx::Descriptor;
    switch (static_cast<Descriptor>(descriptor)) {
    case Descriptor::RGB:
    case Descriptor::UserDefined3Component: return {Shown::Rgb, 3, 0, 1, 2, -1};
    case Descriptor::RGBA:
    case Descriptor::UserDefined4Component: return {Shown::Rgba, 4, 0, 1, 2, 3};
    // Alpha comes first in the file, so red is sample 3 and alpha sample 0.
    case Descriptor::ABGR: return {Shown::Rgba, 4, 3, 2, 1, 0};
    case Descriptor::UserDefined:
    case Descriptor::Red:
    case Descriptor::Green:
    case Descriptor::Blue:
    case Descriptor::Alpha:
    case Descriptor::Luma:
    case Descriptor::ColorDifference:
    case Descriptor::Depth:
    case Descriptor::CompositeVideo: return {Shown::Grey, 1, 0, -1, -1, -1};
    default: break;  // Y'CbCr, 2 or 5 to 8 components, no element, codes outside the list
    }
    // The positions are all -1, but the component count is still filled in from the descriptor.
    return {Shown::Nothing, dpx::descriptorComponentCount(descriptor), -1, -1, -1, -1};
}

}  // namespace kestrix::plugin
