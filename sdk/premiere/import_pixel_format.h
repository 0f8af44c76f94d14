/* imGetIndPixelFormat: the pixel formats the importer delivers frames in, preferred
 * first, by index. */
#pragma once

#include "sdk/premiere/pixel_formats.h"
#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct imIndPixelFormatRec {
    PrMemoryHandle privatedata;    /* host: the file's private data */
    PrPixelFormat outPixelFormat;  /* plug-in: the format at the index */
} imIndPixelFormatRec;

#ifdef __cplusplus
}  /* extern "C" */
#endif
