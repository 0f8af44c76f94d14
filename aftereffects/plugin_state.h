// The module's process-wide state: the identifier its memory handles name as
// owner, and the library instance whose resources hold the dialog template.
#pragma once

#include "sdk/aftereffects/aegp_types.h"
#include "sdk/win32/windows.h"

namespace kestrix::aftereffects {

struct PluginState {
    // Set by GPMain_IO to the host's identifier, then to the one registration
    // returns; read by every call that makes a memory handle (any thread).
    AEGP_PluginID pluginId;
    // Set by the library's process-attach notification.
    HINSTANCE moduleInstance;
};

PluginState& pluginState();

}  // namespace kestrix::aftereffects
