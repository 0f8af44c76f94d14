// "AEGP Register Suite" version 6: how a plug-in registers a file module and a
// function the host calls when it quits. The host sets every entry; the plug-in
// calls them from its entry point.
#pragma once

#include "sdk/aftereffects/aegp_types.h"
#include "sdk/aftereffects/aeio_function_block.h"
#include "sdk/aftereffects/aeio_module_info.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAEGPRegisterSuite "AEGP Register Suite"
#define kAEGPRegisterSuiteVersion6 6

// Called once by the host as it quits, on its main thread, after the last call
// into the plug-in's modules. plugin_refconP: the global refcon given to
// AEGP_RegisterWithAEGP; refconP: the one given to AEGP_RegisterDeathHook.
typedef A_Err (*AEGP_DeathHook)(AEGP_GlobalRefcon plugin_refconP, AEGP_DeathRefcon refconP);

typedef struct AEGP_RegisterSuite6 {
    A_Err (*AEGP_RegisterDeathHook)(AEGP_PluginID aegp_plugin_id, AEGP_DeathHook hook_func,
                                    AEGP_DeathRefcon refconP);
    // Registers one file module. The host copies *io_infoP and *aeio_fcn_blockP
    // before it returns; aegp_refconP comes back in every AEIO_BasicData.
    A_Err (*AEGP_RegisterIO)(AEGP_PluginID aegp_plugin_id, AEGP_IORefcon aegp_refconP,
                             const AEIO_ModuleInfo* io_infoP, const AEIO_FunctionBlock4* aeio_fcn_blockP);
} AEGP_RegisterSuite6;

#ifdef __cplusplus
}  // extern "C"
#endif
