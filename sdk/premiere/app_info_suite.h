/* "MediaCore App Info Suite": which application loaded the plug-in. The host sets
 * every entry. */
#pragma once

#include "sdk/premiere/pr_types.h"

#define kPrSDKAppInfoSuite "MediaCore App Info Suite"
#define kPrSDKAppInfoSuiteVersion 1

/* Application codes. */
#define kAppPremierePro PR_FOURCC('P', 'P', 'r', 'o')  /* ours */
#define kAppAfterEffects PR_FOURCC('F', 'X', 'T', 'C')

#ifdef __cplusplus
extern "C" {
#endif

typedef csSDK_int32 PrAppInfoSelector;
#define kAppInfo_AppFourCC ((PrAppInfoSelector)0)  /* outAppInfo: a csSDK_uint32 */

typedef struct PrSDKAppInfoSuite {
    /* Writes the answer to inSelector into outAppInfo; suiteError_InvalidParms for a
     * selector the host does not know. */
    prSuiteError (*GetAppInfo)(PrAppInfoSelector inSelector, void* outAppInfo);
} PrSDKAppInfoSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
