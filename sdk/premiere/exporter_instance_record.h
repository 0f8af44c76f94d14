/* exSelBeginInstance and exSelEndInstance: one set of export settings. The plug-in's
 * private data made at begin-instance is handed back in every later record of the
 * instance (privateData) and at end-instance. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct exExporterInstanceRec {
    csSDK_uint32 exporterPluginID;  /* host: names the exporter in suite calls */
    csSDK_uint32 fileType;          /* host: the file type of the instance */
    /* begin: host null, plug-in its data; end: host the plug-in's data, which the
     * plug-in frees. */
    void* privateData;
} exExporterInstanceRec;

#ifdef __cplusplus
}  /* extern "C" */
#endif
