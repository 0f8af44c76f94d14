/* The host's questions about the chosen settings: output settings, still sequence
 * and validation. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* exSelQueryOutputSettings. The host zeroes the out fields before the call. */
typedef struct exQueryOutputSettingsRec {
    csSDK_uint32 exporterPluginID;   /* host */
    void* privateData;               /* host */
    csSDK_int32 inMultiGroupIndex;   /* host */
    prBool inExportVideo;            /* host: whether video settings are asked for */
    prBool inExportAudio;            /* host */
    csSDK_int32 outVideoWidth;       /* plug-in */
    csSDK_int32 outVideoHeight;      /* plug-in */
    PrTime outVideoFrameRate;        /* plug-in: ticks per frame */
    csSDK_int32 outVideoAspectNum;   /* plug-in: pixel aspect ratio */
    csSDK_int32 outVideoAspectDen;   /* plug-in */
    csSDK_int32 outVideoFieldType;   /* plug-in: a prFields... value */
    csSDK_uint32 outBitratePerSecond;  /* plug-in: kilobits per second */
} exQueryOutputSettingsRec;

/* exSelQueryStillSequence: whether the host should export numbered stills. */
typedef struct exQueryStillSequenceRec {
    csSDK_uint32 exporterPluginID;   /* host */
    void* privateData;               /* host */
    csSDK_int32 exportWidth;         /* host */
    csSDK_int32 exportHeight;        /* host */
    prBool outIsStillSequence;       /* plug-in */
    PrTime outFrameRate;             /* plug-in: ticks per frame of the sequence */
} exQueryStillSequenceRec;

/* exSelValidateOutputSettings: the plug-in may refuse settings before an export. */
typedef struct exValidateOutputSettingsRec {
    csSDK_uint32 exporterPluginID;   /* host */
    void* privateData;               /* host */
} exValidateOutputSettingsRec;

#ifdef __cplusplus
}  /* extern "C" */
#endif
