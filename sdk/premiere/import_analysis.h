/* imAnalysis: a line of text about the file for the host's properties view. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct imAnalysisRec {
    PrMemoryHandle privatedata;  /* host: the file's private data */
    csSDK_int32 buffersize;      /* host: bytes in buffer */
    /* host: where the text goes; plug-in: a zero-terminated text that fits, or the
     * buffer untouched. */
    char* buffer;
} imAnalysisRec;

#ifdef __cplusplus
}  /* extern "C" */
#endif
