// "PF World Transform Suite" version 1: copying pixels between worlds. The host
// sets the entry; the plug-in calls it on the thread of the host call it is in.
#pragma once

#include "sdk/aftereffects/pf_world.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPFWorldTransformSuite "PF World Transform Suite"
#define kPFWorldTransformSuiteVersion1 1

typedef struct PF_WorldTransformSuite1 {
    // Fills the rectangle dst_r of dst from the rectangle src_r of src (a null
    // rectangle: the whole world), scaling when their sizes differ. Both worlds
    // have the same pixel format; otherwise nothing is copied and the result is
    // PF_Err_BAD_CALLBACK_PARAM. How a scaled copy samples is the host's choice.
    A_Err (*copy)(PF_ProgPtr effect_ref, const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_Rect* src_r,
                  const PF_Rect* dst_r);
} PF_WorldTransformSuite1;

#ifdef __cplusplus
}  // extern "C"
#endif
