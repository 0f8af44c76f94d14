/* exSelExport: write the frames from startTime to endTime into the file object. A
 * single-frame exporter is called once per frame, endTime one frame after startTime. */
#pragma once

#include "sdk/premiere/export_file_suite.h"
#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct exDoExportRec {
    csSDK_uint32 exporterPluginID;  /* host */
    void* privateData;              /* host: the instance's data */
    csSDK_uint32 fileType;          /* host */
    prBool exportAudio;             /* host */
    prBool exportVideo;             /* host */
    PrTime startTime;               /* host: ticks */
    PrTime endTime;                 /* host: ticks */
    csSDK_FileObject fileObject;    /* host: the output, reached through the Export File Suite */
    prBool maximumRenderQuality;    /* host: the user asked for the best quality */
} exDoExportRec;

#ifdef __cplusplus
}  /* extern "C" */
#endif
