/* "Premiere PPix Creator Suite": the plug-in asks the host for a new frame. The host
 * sets every entry; the plug-in calls it. The frame is disposed of with the PPix Suite
 * unless it is handed to the host (imSourceVideoRec.outFrame). */
#pragma once

#include "sdk/premiere/pixel_formats.h"
#include "sdk/premiere/ppix_suite.h"
#include "sdk/premiere/pr_types.h"

#define kPrSDKPPixCreatorSuite "Premiere PPix Creator Suite"
#define kPrSDKPPixCreatorSuiteVersion 1

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PrSDKPPixCreatorSuite {
    /* A frame of inBoundingRect's size (left and top 0) in inPixelFormat, pixels
     * zeroed, pixel aspect ratio 1/1. *outPPixHand is null on failure. */
    prSuiteError (*CreatePPix)(PPixHand* outPPixHand, PrPPixBufferAccess inRequestedAccess,
                               PrPixelFormat inPixelFormat, const prRect* inBoundingRect);
} PrSDKPPixCreatorSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
