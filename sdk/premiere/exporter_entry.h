/* The exporter's entry point, its standard parameters and its selectors.
 *
 * prMALError xSDKExport(selector, stdParms, param): the host sets every argument;
 * param is the selector's record (below). Records belong to the host and live for the
 * call only. */
#pragma once

#include "sdk/pica/sp_basic_suite.h"
#include "sdk/premiere/pr_types.h"

#define kPrExporterEntryName "xSDKExport"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct exportStdParms {
    csSDK_int32 interfaceVer;  /* host: kPrExporterInterfaceVersion */
    /* host: the basic suite through which every suite is acquired; null when the host
     * offers none. */
    SPBasicSuite* (*getSPBasicSuite)(void);
} exportStdParms;

typedef prMALError (*xSDKExportProc)(csSDK_int32 selector, exportStdParms* stdParms, void* param);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#define kPrExporterInterfaceVersion 3

/* Selectors, with the record param carries. */
#define exSelStartup 0                  /* exExporterInfoRec* */
#define exSelBeginInstance 2            /* exExporterInstanceRec* */
#define exSelGenerateDefaultParams 3    /* exGenerateDefaultParamRec* */
#define exSelPostProcessParams 4        /* exPostProcessParamsRec* */
#define exSelValidateParamChanged 5     /* exParamChangedRec* */
#define exSelGetParamSummary 6          /* exParamSummaryRec* */
#define exSelEndInstance 8              /* exExporterInstanceRec* */
#define exSelExport 9                   /* exDoExportRec* */
#define exSelQueryStillSequence 12      /* exQueryStillSequenceRec* */
#define exSelQueryOutputSettings 13     /* exQueryOutputSettingsRec* */
#define exSelValidateOutputSettings 14  /* exValidateOutputSettingsRec* */
