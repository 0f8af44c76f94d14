// What the plug-in registers with the host: the DPX file module's description
// and function table, and the death hook.
#pragma once

#include "sdk/aftereffects/aegp_entry.h"
#include "sdk/aftereffects/aeio_function_block.h"
#include "sdk/aftereffects/aeio_module_info.h"

namespace kestrix::aftereffects {

AEIO_ModuleInfo moduleInfo();
AEIO_FunctionBlock4 functionTable();

// The work of GPMain_IO: registers the death hook and the module, then the
// plug-in by name, and starts the workers. The first non-zero result ends it.
A_Err startPlugin(struct SPBasicSuite* pica_basicP, AEGP_PluginID aegp_plugin_id) noexcept;

// Stops the workers: 0, or A_Err_PARAMETER when that fails.
A_Err deathHook(AEGP_GlobalRefcon plugin_refconP, AEGP_DeathRefcon refconP);

}  // namespace kestrix::aftereffects
