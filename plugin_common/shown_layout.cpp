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
    case Descriptor::ABGR: return {Shown::Rgba, 4, 3, 2, 1, 0};
    case Descriptor::Undefined: break;
    default:
        if (descriptor >= 100 && descriptor <= 103) break;  // Y'CbCr
        if (dpx::descriptorComponentCount(descriptor) == 1) return {Shown::Grey, 1, 0, -1, -1, -1};
        break;
    }
    return {Shown::Nothing, dpx::descriptorComponentCount(descriptor), -1, -1, -1, -1};
}

}  // namespace kestrix::plugin
