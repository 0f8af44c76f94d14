/*
 * Hands every caller the same PluginState, zeroed on the first call.
 */
#include "aftereffects/plugin_state.h"

namespace kestrix::aftereffects {

PluginState& pluginState() {
    static PluginState state{};
    return state;
}

}  // namespace kestrix::aftereffects
