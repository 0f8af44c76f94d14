/* imGetIndFormat: the plug-in describes the file format at an index. The host zeroes
 * the record before the call. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kPrMaxFormatName 256
#define kPrMaxFormatShortName 32
#define kPrMaxPlatformExtension 256

typedef struct imIndFormatRec {
    csSDK_uint32 filetype;       /* plug-in: four-character code of the file type */
    csSDK_int32 flags;           /* plug-in: xf... bits below */
    prBool canWriteTimecode;     /* plug-in */
    char FormatName[kPrMaxFormatName];            /* plug-in: long name, zero-terminated */
    char FormatShortName[kPrMaxFormatShortName];  /* plug-in: short name, zero-terminated */
    /* plug-in: file name extensions without dots, each zero-terminated, the list ended
     * by an empty entry ("dpx\0\0"). */
    char PlatformExtension[kPrMaxPlatformExtension];
    prBool canWriteMetaData;     /* plug-in */
} imIndFormatRec;

#ifdef __cplusplus
}  /* extern "C" */
#endif

/* Format flags (our values). */
#define xfCanImport 0x0010  /* files of this type can be imported */
#define xfIsStill 0x4000    /* each file is one still image */
