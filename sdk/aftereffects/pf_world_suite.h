// "PF World Suite" version 2: worlds the plug-in makes and releases, and the
// pixel format of any world. The host sets every entry; the plug-in calls them
// on the thread of the host call it is in.
#pragma once

#include "sdk/aftereffects/pf_world.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2

typedef struct PF_WorldSuite2 {
    // Fills *worldP with a new world of widthL x heightL pixels of pixel_format
    // (its rows may be padded). clear_pixB: every pixel 0; otherwise the pixels
    // are undefined. On failure (PF_Err_OUT_OF_MEMORY, or PF_Err_BAD_CALLBACK_PARAM
    // for a negative size or an unknown format) *worldP is all zero: no pixels.
    A_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, A_long widthL, A_long heightL, PF_Boolean clear_pixB,
                         PF_PixelFormat pixel_format, PF_EffectWorld* worldP);
    // Releases a world made by PF_NewWorld; its pixels are gone, *worldP is left as it was.
    A_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld* worldP);
    // *pixel_formatP: the world's format; PF_PixelFormat_INVALID with
    // PF_Err_BAD_CALLBACK_PARAM for a world the host did not make.
    A_Err (*PF_GetPixelFormat)(const PF_EffectWorld* worldP, PF_PixelFormat* pixel_formatP);
} PF_WorldSuite2;

#ifdef __cplusplus
}  // extern "C"
#endif
