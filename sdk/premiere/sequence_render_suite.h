/* "MediaCore Sequence Render Suite": the exporter asks the host to render the
 * sequence. The host sets every entry; the plug-in calls them during exSelExport.
 * Every renderer made is released; every frame delivered is disposed of with the PPix
 * Suite. */
#pragma once

#include "sdk/premiere/pixel_formats.h"
#include "sdk/premiere/pr_types.h"

#define kPrSDKSequenceRenderSuite "MediaCore Sequence Render Suite"
#define kPrSDKSequenceRenderSuiteVersion 3

/* The user stopped the export while the frame rendered (the value is the host's; the
 * name is ours). The exporter returns it unchanged. */
#define suiteError_RenderAborted ((prSuiteError)0x00030001)

/* Render qualities (the host's values; the lower ones are not used here). */
#define kPrRenderQuality_High 3
#define kPrRenderQuality_Max 4

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SequenceRender_ParamsRec {
    const PrPixelFormat* inRequestedPixelFormatArray;  /* plug-in: formats it takes, preferred first */
    csSDK_int32 inRequestedPixelFormatArrayCount;      /* plug-in: at least 1 */
    csSDK_int32 inWidth;                               /* plug-in: frame size wanted */
    csSDK_int32 inHeight;                              /* plug-in */
    csSDK_uint32 inPixelAspectRatioNumerator;          /* plug-in */
    csSDK_uint32 inPixelAspectRatioDenominator;        /* plug-in */
    csSDK_int32 inRenderQuality;                       /* plug-in: a kPrRenderQuality_ value */
    csSDK_int32 inFieldType;                           /* plug-in: a prFields... value */
    prBool inDeinterlace;                              /* plug-in */
    csSDK_int32 inDeinterlaceQuality;                  /* plug-in: a kPrRenderQuality_ value */
    prBool inCompositeOnBlack;                         /* plug-in: 1 to get opaque frames */
} SequenceRender_ParamsRec;

typedef struct SequenceRender_GetFrameReturnRec {
    /* host: the rendered frame, bottom-up (the first memory row is the bottom row);
     * the plug-in disposes of it. Null when no frame was rendered. */
    PPixHand outFrame;
} SequenceRender_GetFrameReturnRec;

/* Cache flags of RenderVideoFrame; 0 asks for nothing special. */
typedef csSDK_int32 PrRenderCacheType;

typedef struct PrSDKSequenceRenderSuite {
    /* A renderer of the exporter's sequence at inFrameRate ticks per frame;
     * *outVideoRenderID names it. */
    prSuiteError (*MakeVideoRenderer)(csSDK_uint32 inExporterID, csSDK_uint32* outVideoRenderID,
                                      PrTime inFrameRate);
    prSuiteError (*ReleaseVideoRenderer)(csSDK_uint32 inExporterID, csSDK_uint32 inVideoRenderID);
    /* Renders the frame at inTime (ticks) into ioFrameReturn->outFrame in the first
     * requested pixel format the host can give. */
    prSuiteError (*RenderVideoFrame)(csSDK_uint32 inVideoRenderID, PrTime inTime,
                                     const SequenceRender_ParamsRec* inRenderParams, PrRenderCacheType inCacheFlags,
                                     SequenceRender_GetFrameReturnRec* ioFrameReturn);
} PrSDKSequenceRenderSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
