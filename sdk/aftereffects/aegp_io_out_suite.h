// "AEGP IO Out Suite" version 7: what a file module reads and sets on an output
// (an out-spec). The host sets every entry; the module calls them on the host's
// main thread, within a call the host made for that out-spec.
#pragma once

#include "sdk/aftereffects/aeio_types.h"
#include "sdk/aftereffects/fiel_label.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAEGPIOOutSuite "AEGP IO Out Suite"
#define kAEGPIOOutSuiteVersion7 7

typedef struct AEGP_IOOutSuite7 {
    // *optionsPPV: the options handle attached to the out-spec, or null. It stays attached.
    A_Err (*AEGP_GetOutSpecOptionsHandle)(AEIO_OutSpecH outH, void** optionsPPV);
    // Attaches optionsPV (an AEGP_MemHandle); the out-spec keeps it until the host
    // hands it to AEIO_DisposeOutputOptions. *old_optionsPPV: the handle attached
    // before, or null; it is the caller's to free.
    A_Err (*AEGP_SetOutSpecOptionsHandle)(AEIO_OutSpecH outH, void* optionsPV, void** old_optionsPPV);
    // *file_pathZH: a new handle holding the path of the file to write now (UTF-16,
    // NUL-terminated; for a sequence, the current frame's file, named by the host),
    // owned by the caller, who frees it; null when the output has no file.
    A_Err (*AEGP_GetOutSpecFilePath)(AEIO_OutSpecH outH, AEGP_MemHandle* file_pathZH);
    // *native_fpsP: frames per second, 16.16; left as it was when the output has no rate.
    A_Err (*AEGP_GetOutSpecFPS)(AEIO_OutSpecH outH, A_Fixed* native_fpsP);
    // Depth codes: AEIO_Depth_*.
    A_Err (*AEGP_GetOutSpecDepth)(AEIO_OutSpecH outH, A_short* depthPS);
    A_Err (*AEGP_SetOutSpecDepth)(AEIO_OutSpecH outH, A_short depthS);
    A_Err (*AEGP_GetOutSpecInterlaceLabel)(AEIO_OutSpecH outH, FIEL_Label* interlaceP);
    // The pixel aspect ratio, horizontal over vertical.
    A_Err (*AEGP_GetOutSpecHSF)(AEIO_OutSpecH outH, A_Ratio* hsf);
} AEGP_IOOutSuite7;

#ifdef __cplusplus
}  // extern "C"
#endif
