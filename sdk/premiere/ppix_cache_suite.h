/* "Premiere PPix Cache Suite": the host's cache of frames an importer delivered. The
 * host sets every entry. This system's importer acquires it and makes no calls. */
#pragma once

#include "sdk/premiere/pr_types.h"

#define kPrSDKPPixCacheSuite "Premiere PPix Cache Suite"
#define kPrSDKPPixCacheSuiteVersion 3

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PrSDKPPixCacheSuite {
    /* Keeps a copy of the frame of the file inImporterID at inTime. */
    prSuiteError (*AddFrameToCache)(csSDK_uint32 inImporterID, PrTime inTime, PPixHand inPPixHand);
    /* A frame kept earlier into *outPPixHand (which the caller disposes of), or
     * suiteError_Fail when there is none. */
    prSuiteError (*GetFrameFromCache)(csSDK_uint32 inImporterID, PrTime inTime, PPixHand* outPPixHand);
} PrSDKPPixCacheSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
