/* imGetTimeInfo8: the file's time code, reel and comment. The host zeroes the record
 * before the call. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPrMaxTimecode 18
#define kPrMaxLogComment 256
#define kPrMaxReelName 40

typedef struct imTimeInfoRec8 {
    char orgtime[kPrMaxTimecode];        /* plug-in: "HH:MM:SS:FF", zero-terminated */
    csSDK_int32 orgScale;                /* plug-in: time-code rate = orgScale / orgSampleSize */
    csSDK_int32 orgSampleSize;           /* plug-in */
    char logcomment[kPrMaxLogComment];   /* plug-in: zero-terminated */
    char orgreel[kPrMaxReelName];        /* plug-in: reel name, zero-terminated */
} imTimeInfoRec8;

#ifdef __cplusplus
}  /* extern "C" */
#endif
