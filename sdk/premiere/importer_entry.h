/* The importer's entry point, its standard parameters and its selectors.
 *
 * prMALError xImportEntry(selector, stdParms, param1, param2): the host sets every
 * argument; what param1 and param2 carry depends on the selector (below). Records
 * passed by address belong to the host and live for the call only. */
#pragma once

#include "sdk/pica/sp_basic_suite.h"
#include "sdk/premiere/memory_funcs.h"
#include "sdk/premiere/pr_types.h"

#define kPrImporterEntryName "xImportEntry"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PlugUtilFuncs {
    /* host: the basic suite through which every other suite is acquired; null when
     * the host offers none. */
    SPBasicSuite* (*getSPBasicSuite)(void);
} PlugUtilFuncs;

typedef struct imPluginSuites {
    csSDK_int32 piInterfaceVer;  /* host: kPrPluginInterfaceVersion */
    PlugMemoryFuncs* memFuncs;   /* host: the memory functions */
    PlugUtilFuncs* utilFuncs;    /* host: the utility functions */
} imPluginSuites;

typedef struct imStdParms {
    csSDK_int32 imInterfaceVer;  /* host: kPrImporterInterfaceVersion */
    imPluginSuites* piSuites;    /* host */
} imStdParms;

typedef prMALError (*xImportEntryProc)(csSDK_int32 selector, imStdParms* stdParms, void* param1, void* param2);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#define kPrPluginInterfaceVersion 1
#define kPrImporterInterfaceVersion 8

/* Selectors, with what param1 / param2 carry. A file reference (imFileRef) passed by
 * value is the open file; passed by address (imFileRef*) the plug-in may change it.
 * Indexes are passed as the pointer-sized integer (intptr_t)param1. */
#define imInit 0                    /* imImportInfoRec* / - */
#define imShutdown 1                /* - / - */
#define imQuietFile 8               /* imFileRef* / - */
#define imCloseFile 9               /* imFileRef* / PrMemoryHandle*: the file's private data */
#define imAnalysis 12               /* - / imAnalysisRec* */
#define imGetIndFormat 14           /* index / imIndFormatRec* */
#define imGetIndPixelFormat 27      /* index / imIndPixelFormatRec* */
#define imGetSupports8 36           /* - / - */
#define imGetInfo8 37               /* imFileAccessRec8* / imFileInfoRec8* */
#define imOpenFile8 39              /* imFileRef* / imFileOpenRec8* */
#define imSaveFile8 40              /* imSaveFileRec8* / - */
#define imDeleteFile8 41            /* imDeleteFileRec8* / - */
#define imGetPreferredFrameSize 45  /* imPreferredFrameSizeRec* / - */
#define imGetSourceVideo 47         /* imFileRef / imSourceVideoRec* */
#define imGetTimeInfo8 52           /* imFileRef / imTimeInfoRec8* */
