/* Exporter parameters as the host keeps them: types, values, the record of a new
 * parameter, and the identifiers of the host's own groups and parameters. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Parameter types (the other values of the host's list are not used here). */
typedef csSDK_int32 exParamType;
#define exParamType_bool ((exParamType)1)            /* value.intValue 0 or 1 */
#define exParamType_int ((exParamType)2)             /* value.intValue */
#define exParamType_ticksFrameRate ((exParamType)4)  /* value.timeValue: ticks per frame */
#define exParamType_ratio ((exParamType)11)          /* value.ratioValue */

typedef struct exRatioValue {
    csSDK_int32 numerator;
    csSDK_int32 denominator;
} exRatioValue;

/* One value; the member read is the one of the parameter's type. */
typedef union exOneParamValueRec {
    csSDK_int32 intValue;
    prInt64 longValue;
    double floatValue;
    exRatioValue ratioValue;
    PrTime timeValue;
} exOneParamValueRec;

/* A parameter's value with its range and state. */
typedef struct exParamValues {
    exOneParamValueRec rangeMin;  /* the smallest value allowed (int, ratio, frame rate) */
    exOneParamValueRec rangeMax;  /* the largest value allowed */
    exOneParamValueRec value;
    prBool disabled;              /* shown but not editable */
    prBool hidden;                /* not shown */
} exParamValues;

/* Parameter flags (none are used by this system's exporter). */
typedef csSDK_int32 exParamFlags;
#define exParamFlag_none ((exParamFlags)0)

typedef struct exNewParamInfo {
    char identifier[256];         /* plug-in: unique in its multi-group, zero-terminated */
    exParamType paramType;        /* plug-in */
    exParamFlags flags;           /* plug-in */
    exParamValues paramValues;    /* plug-in: default value, range and state */
} exNewParamInfo;

#ifdef __cplusplus
}  /* extern "C" */
#endif

/* The host's groups and parameters, by identifier. The top group exists in every
 * multi-group before the plug-in adds anything. */
#define ADBETopParamGroup "ADBETopParamGroup"
#define ADBEVideoTabGroup "ADBEVideoTabGroup"
#define ADBEBasicVideoGroup "ADBEBasicVideoGroup"
#define ADBEVideoWidth "ADBEVideoWidth"
#define ADBEVideoHeight "ADBEVideoHeight"
#define ADBEVideoAspect "ADBEVideoAspect"
#define ADBEVideoFieldType "ADBEVideoFieldType"
#define ADBEStillSequence "ADBEStillSequence"
#define ADBEVideoFPS "ADBEVideoFPS"
#define ADBEVideoAlpha "ADBEVideoAlpha"
