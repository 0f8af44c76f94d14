/* The records of the parameter selectors: default parameters, post-processing, a
 * changed parameter and the summary. Parameter values themselves live in the host and
 * are reached through the Export Param Suite. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPrMaxParamIdentifier 256
#define kPrMaxSummaryLine 256

/* exSelGenerateDefaultParams: create the groups and parameters of a new instance. */
typedef struct exGenerateDefaultParamRec {
    csSDK_uint32 exporterPluginID;  /* host */
    void* privateData;              /* host: the instance's data */
    csSDK_uint32 fileType;          /* host */
} exGenerateDefaultParamRec;

/* exSelPostProcessParams: labels, value lists and ranges; run each time the settings
 * are shown, also on parameters restored from an earlier session. */
typedef struct exPostProcessParamsRec {
    csSDK_uint32 exporterPluginID;  /* host */
    void* privateData;              /* host */
    csSDK_uint32 fileType;          /* host */
    prBool exportVideo;             /* host */
    prBool exportAudio;             /* host */
} exPostProcessParamsRec;

/* exSelValidateParamChanged: the user changed one parameter; the host has stored the
 * new value before the call. */
typedef struct exParamChangedRec {
    csSDK_uint32 exporterPluginID;  /* host */
    void* privateData;              /* host */
    csSDK_uint32 fileType;          /* host */
    prBool exportVideo;             /* host */
    prBool exportAudio;             /* host */
    csSDK_int32 multiGroupIndex;    /* host: the multi-group of the parameter */
    char changedParamIdentifier[kPrMaxParamIdentifier];  /* host: zero-terminated */
} exParamChangedRec;

/* exSelGetParamSummary: three lines describing the settings. The host zeroes the
 * lines before the call. */
typedef struct exParamSummaryRec {
    csSDK_uint32 exporterPluginID;  /* host */
    void* privateData;              /* host */
    prBool exportVideo;             /* host */
    prBool exportAudio;             /* host */
    prUTF16Char videoSummary[kPrMaxSummaryLine];    /* plug-in: zero-terminated */
    prUTF16Char audioSummary[kPrMaxSummaryLine];    /* plug-in: zero-terminated */
    prUTF16Char bitrateSummary[kPrMaxSummaryLine];  /* plug-in: zero-terminated */
} exParamSummaryRec;

#ifdef __cplusplus
}  /* extern "C" */
#endif
