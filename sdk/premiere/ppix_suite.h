/* "Premiere PPix Suite": access to a host frame. The host sets every entry; the
 * plug-in calls them. Frames are stored bottom-up: the first memory row is the bottom
 * row of the picture, and a row is GetRowBytes bytes apart from the next. */
#pragma once

#include "sdk/premiere/pixel_formats.h"
#include "sdk/premiere/pr_types.h"

#define kPrSDKPPixSuite "Premiere PPix Suite"
#define kPrSDKPPixSuiteVersion 1

#ifdef __cplusplus
extern "C" {
#endif

/* The access a frame is created with or its pixels are asked for. */
typedef csSDK_int32 PrPPixBufferAccess;
#define PrPPixBufferAccess_ReadOnly ((PrPPixBufferAccess)0)
#define PrPPixBufferAccess_WriteOnly ((PrPPixBufferAccess)1)
#define PrPPixBufferAccess_ReadWrite ((PrPPixBufferAccess)2)

typedef struct PrSDKPPixSuite {
    /* Gives the frame back to the host; the handle is dead afterwards. */
    prSuiteError (*Dispose)(PPixHand inPPixHand);
    /* The address of the first memory row. Asking for write access on a read-only
     * frame gives suiteError_InvalidParms. */
    prSuiteError (*GetPixels)(PPixHand inPPixHand, PrPPixBufferAccess inRequestedAccess, char** outPixelAddress);
    prSuiteError (*GetBounds)(PPixHand inPPixHand, prRect* outBounds);
    prSuiteError (*GetRowBytes)(PPixHand inPPixHand, csSDK_int32* outRowBytes);
    prSuiteError (*GetPixelAspectRatio)(PPixHand inPPixHand, csSDK_uint32* outNumerator, csSDK_uint32* outDenominator);
    prSuiteError (*GetPixelFormat)(PPixHand inPPixHand, PrPixelFormat* outPixelFormat);
} PrSDKPPixSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
