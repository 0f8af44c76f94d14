/* imGetPreferredFrameSize: the frame sizes the importer delivers best, by index; the
 * host asks for indexes 0, 1, ... until the plug-in answers imOtherErr. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct imPreferredFrameSizeRec {
    PrMemoryHandle privatedata;  /* host: the file's private data */
    csSDK_int32 inIndex;         /* host */
    csSDK_int32 outWidth;        /* plug-in */
    csSDK_int32 outHeight;       /* plug-in */
} imPreferredFrameSizeRec;

#ifdef __cplusplus
}  /* extern "C" */
#endif
