/* The importer's view of a file: its reference, the access record of imGetInfo8 and
 * the open record of imOpenFile8. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An open file: the operating-system handle the importer opened in imOpenFile8, or
 * kPrClosedFileRef. */
typedef void* imFileRef;

typedef struct imFileAccessRec8 {
    csSDK_uint32 importID;      /* host: names this file among those it has open */
    csSDK_uint32 filetype;      /* host: the type it took the file for; plug-in (open): its own type */
    const prUTF16Char* filepath;  /* host: the file's path, zero-terminated */
    imFileRef fileref;          /* host: the open file (imGetInfo8); plug-in (imOpenFile8): the handle it opened */
} imFileAccessRec8;

typedef struct imFileOpenRec8 {
    imFileAccessRec8 fileinfo;  /* the file, as above */
    /* host: the file's private data from an earlier call, or null; plug-in: the handle
     * it created (newHandle) or null when it released it. The host keeps it for the
     * file's later calls. */
    PrMemoryHandle privatedata;
    csSDK_int32 inReadWrite;    /* host: kPrOpenRead or kPrOpenWrite */
} imFileOpenRec8;

#ifdef __cplusplus
}  /* extern "C" */
#endif

#define kPrClosedFileRef ((imFileRef)(intptr_t)-1)
#define kPrOpenRead 0
#define kPrOpenWrite 1
