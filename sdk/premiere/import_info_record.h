/* imInit: the importer describes itself. The host fills every field with its defaults
 * before the call; the plug-in changes what it needs and leaves the rest alone. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct imImportInfoRec {
    csSDK_uint32 importerType;  /* plug-in: four-character code of the importer */
    prBool canSave;             /* plug-in: answers imSaveFile8 */
    prBool canDelete;           /* plug-in: answers imDeleteFile8 */
    prBool canResize;           /* plug-in: frames can be asked for at other sizes */
    prBool canDoSubsize;        /* plug-in: can deliver part of a frame */
    prBool hasSetup;            /* plug-in: has a setup dialog */
    prBool dontCache;           /* plug-in: the host must not cache its frames */
    prBool setupOnDblClk;       /* plug-in: setup dialog on a double click */
    prBool keepLoaded;          /* plug-in: keep the library loaded between uses */
    csSDK_int32 priority;       /* plug-in: rank among importers of the same file type */
    prBool canCalcSizes;        /* plug-in: can compute file sizes for trimming */
    prBool canTrim;             /* plug-in: can trim files */
    prBool noFile;              /* host default 0: the importer needs no file (synthetic media) */
    prBool avoidAudioConform;   /* host default 0: the host need not conform its audio */
} imImportInfoRec;

#ifdef __cplusplus
}  /* extern "C" */
#endif
