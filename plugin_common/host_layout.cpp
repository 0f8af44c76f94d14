/*
 * Maps a DPX descriptor to the layout whose channel positions channelSources then gives; it is a
 * plain switch with no state.
 */
#include "plugin_common/host_layout.h"

#include "dpx/code_lists.h"

namespace kestrix::plugin {

HostLayout hostLayoutOf(uint8_t descriptor) {
    switch (static_cast<dpx::Descriptor>(descriptor)) {
    case dpx::Descriptor::UserDefined:
    case dpx::Descriptor::Red:
    case dpx::Descriptor::Green:
    case dpx::Descriptor::Blue:
    case dpx::Descriptor::Alpha:
    case dpx::Descriptor::Luma:
    case dpx::Descriptor::ColorDifference:
    case dpx::Descriptor::Depth:
    case dpx::Descriptor::CompositeVideo:
        return HostLayout::Grey;
    case dpx::Descriptor::RGB: return HostLayout::RGB;
    case dpx::Descriptor::RGBA: return HostLayout::RGBA;
    case dpx::Descriptor::ABGR: return HostLayout::ABGR;
    // A code without a case above ends here, so 100 or 255 gives None, whose stride is 0.
    default: return HostLayout::None;
    }
}

}  // namespace kestrix::plugin
