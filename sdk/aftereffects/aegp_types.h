// Identifiers and reference values of AEGP plug-ins.
#pragma once

#include "sdk/aftereffects/ae_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// The host's name for one loaded plug-in. Passed to the entry point, replaced
// by the one AEGP_RegisterWithAEGP returns; host calls that take one act on
// behalf of (and memory handles belong to) the plug-in it names.
typedef A_long AEGP_PluginID;

// Values a plug-in hands to the host and gets back unchanged; the host never
// looks at them.
typedef void* AEGP_GlobalRefcon;  // given to AEGP_RegisterWithAEGP, back in the death hook
typedef void* AEGP_DeathRefcon;   // given to AEGP_RegisterDeathHook, back in the death hook
typedef void* AEGP_IORefcon;      // given to AEGP_RegisterIO, back in every AEIO_BasicData

#ifdef __cplusplus
}  // extern "C"
#endif
