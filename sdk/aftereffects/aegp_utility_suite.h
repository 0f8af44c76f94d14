// "AEGP Utility Suite" version 11: the plug-in's registration by name and the
// application's main window. The host sets every entry; the plug-in calls them
// on the host's main thread.
#pragma once

#include "sdk/aftereffects/aegp_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion11 11

typedef struct AEGP_UtilitySuite11 {
    // Registers the plug-in under plugin_nameZ; *plugin_id receives the identifier
    // it uses from then on. global_refcon comes back to its death hook.
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_nameZ,
                                   AEGP_PluginID* plugin_id);
    // main_hwnd points to an HWND that receives the application's main window,
    // the owner of the plug-in's dialogs.
    A_Err (*AEGP_GetMainHWND)(void* main_hwnd);
} AEGP_UtilitySuite11;

#ifdef __cplusplus
}  // extern "C"
#endif
