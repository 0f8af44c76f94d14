/* imGetSourceVideo: one frame of the file, in a frame the plug-in creates with the
 * PPix Creator Suite. Host frames are stored bottom-up: the first memory row is the
 * bottom row of the picture. */
#pragma once

#include "sdk/premiere/pixel_formats.h"
#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct imFrameFormat {
    csSDK_int32 inFrameWidth;     /* host */
    csSDK_int32 inFrameHeight;    /* host */
    PrPixelFormat inPixelFormat;  /* host */
} imFrameFormat;

typedef struct imSourceVideoRec {
    PrMemoryHandle privatedata;     /* host: the file's private data */
    PrTime inFrameTime;             /* host: time of the frame; 0 for a still */
    const imFrameFormat* inFrameFormats;  /* host: formats it accepts, preferred first */
    csSDK_int32 inNumFrameFormats;  /* host: at least 1 */
    /* plug-in: the frame it created and filled; the host disposes of it. Null on
     * entry. */
    PPixHand outFrame;
} imSourceVideoRec;

#ifdef __cplusplus
}  /* extern "C" */
#endif
