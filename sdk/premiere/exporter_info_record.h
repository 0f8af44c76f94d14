/* exSelStartup: the exporter describes itself. The host zeroes the record and sets
 * exportReqIndex before the call. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPrMaxFileTypeName 256

typedef struct exExporterInfoRec {
    csSDK_int32 exportReqIndex;   /* host: which exporter of the library, 0 first */
    csSDK_uint32 fileType;        /* plug-in: four-character code of the file type */
    prUTF16Char fileTypeName[kPrMaxFileTypeName];              /* plug-in: zero-terminated */
    prUTF16Char fileTypeDefaultExtension[kPrMaxFileTypeName];  /* plug-in: without the dot, zero-terminated */
    csSDK_uint32 classID;         /* plug-in: four-character code of the exporter */
    prBool wantsNoProgressBar;    /* plug-in */
    prBool hideInUI;              /* plug-in */
    prBool doesNotSupportAudioOnly;  /* plug-in */
    prBool canExportVideo;        /* plug-in */
    prBool canExportAudio;        /* plug-in */
    prBool singleFrameOnly;       /* plug-in: each export call writes one frame to one file */
    csSDK_int32 interfaceVersion; /* plug-in: the exporter interface it was written for */
    prBool isCacheable;           /* plug-in */
} exExporterInfoRec;

#ifdef __cplusplus
}  /* extern "C" */
#endif
