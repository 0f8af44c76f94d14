// The entry point of an After Effects general plug-in (AEGP). The host calls
// it once, on its main thread, right after loading the library; the plug-in
// registers what it offers through the suites it acquires from pica_basicP.
#pragma once

#include "sdk/aftereffects/aegp_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct SPBasicSuite;

// pica_basicP: the host's basic suite (null only in a broken host).
// major_versionL, minor_versionL: the host's interface version.
// aegp_plugin_id: the identifier of this load.
// global_refconP: where the plug-in may leave a value of its own.
// A non-zero result tells the host that the plug-in did not start.
typedef A_Err (*AEGP_PluginInitFuncPrototype)(struct SPBasicSuite* pica_basicP, A_long major_versionL,
                                              A_long minor_versionL, AEGP_PluginID aegp_plugin_id,
                                              AEGP_GlobalRefcon* global_refconP);

#ifdef __cplusplus
}  // extern "C"
#endif
