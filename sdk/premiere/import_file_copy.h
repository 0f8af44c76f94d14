/* imSaveFile8 and imDeleteFile8: the host asks the importer to copy, move or delete a
 * file of its type. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct imSaveFileRec8 {
    PrMemoryHandle privatedata;          /* host: the file's private data, or null */
    csSDK_uint32 filetype;               /* host */
    const prUTF16Char* sourcePath;       /* host: zero-terminated */
    const prUTF16Char* destPath;         /* host: zero-terminated */
    prBool move;                         /* host: 1 to move, 0 to copy */
} imSaveFileRec8;

typedef struct imDeleteFileRec8 {
    csSDK_uint32 filetype;               /* host */
    const prUTF16Char* deleteFilePath;   /* host: zero-terminated */
} imDeleteFileRec8;

#ifdef __cplusplus
}  /* extern "C" */
#endif
