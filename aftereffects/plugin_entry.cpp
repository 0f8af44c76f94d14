// The plug-in's only export: the host calls it once, right after loading.
#include "aftereffects/registration.h"
#include "sdk/aftereffects/aegp_entry.h"

extern "C" __attribute__((visibility("default"))) A_Err GPMain_IO(SPBasicSuite* pica_basicP, A_long, A_long,
                                                                  AEGP_PluginID aegp_plugin_id,
                                                                  AEGP_GlobalRefcon*) {
    return kestrix::aftereffects::startPlugin(pica_basicP, aegp_plugin_id);
}

// The host finds the entry through the PiPL; keep the types in step.
static_assert(sizeof(AEGP_PluginInitFuncPrototype) == sizeof(&GPMain_IO), "entry point type");
