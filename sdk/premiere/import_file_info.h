/* imGetInfo8: the plug-in describes the file's video. The host zeroes the record and
 * sets privatedata before the call. */
#pragma once

#include "sdk/premiere/pixel_formats.h"
#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct imImageInfoRec {
    csSDK_int32 imageWidth;           /* plug-in: pixels */
    csSDK_int32 imageHeight;          /* plug-in: pixels */
    csSDK_int32 depth;                /* plug-in: bits per pixel (24, 32, 48, 64) */
    PrPixelFormat subType;            /* plug-in: the pixel format of the file's own depth */
    csSDK_int32 fieldType;            /* plug-in: a prFields... value */
    csSDK_int32 alphaType;            /* plug-in: an alpha... value */
    prBool isStill;                   /* plug-in: one frame */
    csSDK_int32 noDuration;           /* plug-in: an imNoDuration... value */
    csSDK_uint32 pixelAspectNum;      /* plug-in: pixel aspect ratio, horizontal */
    csSDK_uint32 pixelAspectDen;      /* plug-in: pixel aspect ratio, vertical */
    prBool supportsAsyncIO;           /* plug-in */
    prBool supportsGetSourceVideo;    /* plug-in: frames come from imGetSourceVideo */
    prBool hasPulldown;               /* plug-in */
    csSDK_int32 interpretationUncertain;  /* plug-in: im...Uncertain bits */
} imImageInfoRec;

typedef struct imFileInfoRec8 {
    prBool hasVideo;                  /* plug-in */
    prBool hasAudio;                  /* plug-in */
    imImageInfoRec vidInfo;           /* plug-in */
    csSDK_int32 vidScale;             /* plug-in: frame rate = vidScale / vidSampleSize */
    csSDK_int32 vidSampleSize;        /* plug-in */
    csSDK_int32 vidDuration;          /* plug-in: in units of vidSampleSize; not used for stills */
    csSDK_int32 accessModes;          /* plug-in: 0, the file is read through imGetSourceVideo */
    /* host: the private data made by imOpenFile8, or null; plug-in: the handle it made
     * when there was none. */
    PrMemoryHandle privatedata;
    prBool hasDataRate;               /* plug-in */
} imFileInfoRec8;

#ifdef __cplusplus
}  /* extern "C" */
#endif

/* Alpha types (2 to 4 are ours). */
#define alphaStraight 1
#define alphaPremultipliedBlack 2
#define alphaPremultipliedWhite 3
#define alphaIgnore 4
#define alphaNone 5

/* noDuration values (0 and 1 are ours). */
#define imNoDurationFalse 0         /* the file has a duration */
#define imNoDurationNoDefault 1     /* no duration, and the host default does not apply */
#define imNoDurationStillDefault 2  /* a still: the host's default still duration */

/* interpretationUncertain bits (1 is ours). */
#define imPixelAspectRatioUncertain 1
#define imFieldTypeUncertain 2
#define imAlphaInfoUncertain 4
