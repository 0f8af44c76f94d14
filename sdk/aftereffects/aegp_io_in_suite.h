// "AEGP IO In Suite" version 5: what a file module reads and sets on footage
// (an in-spec). The host sets every entry; the module calls them on the host's
// main thread, within a call the host made for that in-spec.
#pragma once

#include "sdk/aftereffects/aeio_types.h"
#include "sdk/aftereffects/fiel_label.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAEGPIOInSuite "AEGP IO In Suite"
#define kAEGPIOInSuiteVersion5 5

typedef struct AEGP_IOInSuite5 {
    // *optionsPPV: the options handle attached to the in-spec, or null. It stays attached.
    A_Err (*AEGP_GetInSpecOptionsHandle)(AEIO_InSpecH inH, void** optionsPPV);
    // Attaches optionsPV (an AEGP_MemHandle, or null); the in-spec keeps it until the
    // module's AEIO_DisposeInSpec. *old_optionsPPV: the handle attached before, or null;
    // it is the caller's again.
    A_Err (*AEGP_SetInSpecOptionsHandle)(AEIO_InSpecH inH, void* optionsPV, void** old_optionsPPV);
    // *file_nameZH: a new handle holding the footage's path (UTF-16, NUL-terminated),
    // owned by the caller, who frees it; null when the footage has no file.
    A_Err (*AEGP_GetInSpecFilePath)(AEIO_InSpecH inH, AEGP_MemHandle* file_nameZH);
    // Depth codes: AEIO_Depth_*.
    A_Err (*AEGP_GetInSpecDepth)(AEIO_InSpecH inH, A_short* depthPS);
    A_Err (*AEGP_SetInSpecDepth)(AEIO_InSpecH inH, A_short depthS);
    // The size of the footage's file in bytes.
    A_Err (*AEGP_SetInSpecSize)(AEIO_InSpecH inH, AEIO_FileSize sizeL);
    A_Err (*AEGP_SetInSpecInterlaceLabel)(AEIO_InSpecH inH, const FIEL_Label* interlaceP);
    A_Err (*AEGP_SetInSpecDuration)(AEIO_InSpecH inH, const A_Time* durationP);
    // Either pointer may be null.
    A_Err (*AEGP_GetInSpecDimensions)(AEIO_InSpecH inH, A_long* widthPL0, A_long* heightPL0);
    A_Err (*AEGP_SetInSpecDimensions)(AEIO_InSpecH inH, A_long widthL, A_long heightL);
    // The pixel aspect ratio, horizontal over vertical.
    A_Err (*AEGP_SetInSpecHSF)(AEIO_InSpecH inH, const A_Ratio* hsf);
} AEGP_IOInSuite5;

#ifdef __cplusplus
}  // extern "C"
#endif
