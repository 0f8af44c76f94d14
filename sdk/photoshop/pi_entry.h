// The entry point of a Photoshop plug-in.
#pragma once

#include "sdk/photoshop/pi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// selector: a formatSelector value. parameterBlock: a FormatRecord, or an
// AboutRecord for formatSelectorAbout. data: the plug-in's globals, kept by
// the host between calls (0 at first). result: set to noErr by the host before
// the call; the plug-in writes it only on failure.
typedef void (*PluginMainProc)(int16_t selector, void* parameterBlock, intptr_t* data, int16_t* result);

#define kPluginMainEntryName "PluginMain"

#ifdef __cplusplus
}  // extern "C"
#endif
