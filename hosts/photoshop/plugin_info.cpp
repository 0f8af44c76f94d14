/*
 * Flattens a parsed PiPL into a PluginInfo by walking its properties once and switching on the
 * key. Plain numbers and strings come from the property's own readers, while packed values are
 * read by load() at fixed offsets. A missing property leaves its default, a repeated single value
 * overwrites the earlier one, and a key not handled here shows up only in keys.
 */
#include "hosts/photoshop/plugin_info.h"

#include <cstring>

#include "sdk/photoshop/pi_pipl.h"

namespace kestrix::host::photoshop {

namespace {

template <typename T>
T load(const std::vector<uint8_t>& data, size_t at) {
    T v{};
    // Copying with memcpy allows any offset, aligned or not. Data that ends too early yields zero.
    if (at + sizeof v <= data.size()) std::memcpy(&v, data.data() + at, sizeof v);
    return v;
}

std::string extensionText(uint32_t code) {
    std::string s = fourCCText(static_cast<int32_t>(code));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

PluginInfo pluginInfoFrom(const PiPL& pipl) {
    PluginInfo info;
    for (const PiPLProperty& p : pipl.properties) {
        info.keys.push_back(p.key);
        const std::vector<uint8_t>& d = p.data;
        switch (p.key) {
        case PIKindProperty: info.kind = p.number(); break;
        case PINameProperty: info.name = p.pascalString(); break;
        case PICategoryProperty: info.category = p.pascalString(); break;
        case PIPriorityProperty: info.priority = p.number(); break;
        case PIVersionProperty: info.version = p.number(); break;
        case PIWin64X86CodeProperty: info.entryPoint = p.cString(); break;
        case PIFmtFileTypeProperty:
            info.fileType = load<uint32_t>(d, 0);
            info.fileCreator = load<uint32_t>(d, 4);
            break;
        case PIReadTypesProperty:
            // Takes whole pairs only: 20 bytes give two pairs and the last 4 are ignored.
            for (size_t k = 0; k + 8 <= d.size(); k += 8)
                info.readTypes.emplace_back(load<uint32_t>(d, k), load<uint32_t>(d, k + 4));
            break;
        case PIReadExtProperty:
            for (size_t k = 0; k + 4 <= d.size(); k += 4) info.readExtensions.push_back(extensionText(load<uint32_t>(d, k)));
            break;
        case PIFmtFlagsProperty: info.formatFlags = p.number(); break;
        case PIFmtMaxSize32Property:
            // The height is stored before the width, here and in the 16-bit variant below.
            info.maxHeight32 = load<int32_t>(d, 0);
            info.maxWidth32 = load<int32_t>(d, 4);
            break;
        case PIFmtMaxSizeProperty:
            info.maxHeight = load<int16_t>(d, 0);
            info.maxWidth = load<int16_t>(d, 2);
            break;
        case PIFmtMaxChannelsProperty:
            for (size_t k = 0; k + 2 <= d.size(); k += 2) info.maxChannels.push_back(load<int16_t>(d, k));
            break;
        default: break;
        }
    }
    return info;
}

}  // namespace kestrix::host::photoshop
