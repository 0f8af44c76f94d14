/* "MediaCore Export Info Suite": what the host knows of the source being exported.
 * The host sets every entry; the plug-in calls it during its exporter selectors. */
#pragma once

#include "sdk/premiere/export_param_types.h"
#include "sdk/premiere/pr_types.h"

#define kPrSDKExportInfoSuite "MediaCore Export Info Suite"
#define kPrSDKExportInfoSuiteVersion 1

#ifdef __cplusplus
extern "C" {
#endif

/* What to ask for; the answer's member in exParamValues.value. */
typedef csSDK_int32 PrExportSourceInfoSelector;
#define kExportInfo_VideoWidth ((PrExportSourceInfoSelector)0)              /* intValue, pixels */
#define kExportInfo_VideoHeight ((PrExportSourceInfoSelector)1)             /* intValue, pixels */
#define kExportInfo_VideoFrameRate ((PrExportSourceInfoSelector)2)          /* timeValue, ticks per frame */
#define kExportInfo_VideoFieldType ((PrExportSourceInfoSelector)3)          /* intValue, a prFields... value */
#define kExportInfo_VideoDuration ((PrExportSourceInfoSelector)4)           /* timeValue, ticks (ours) */
#define kExportInfo_PixelAspectNumerator ((PrExportSourceInfoSelector)5)    /* intValue */
#define kExportInfo_PixelAspectDenominator ((PrExportSourceInfoSelector)6)  /* intValue */

typedef struct PrSDKExportInfoSuite {
    /* outSourceInfo->value receives the answer; suiteError_InvalidParms for a key the
     * host does not know. */
    prSuiteError (*GetExportSourceInfo)(csSDK_uint32 inExporterID, PrExportSourceInfoSelector inSelector,
                                        exParamValues* outSourceInfo);
} PrSDKExportInfoSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
