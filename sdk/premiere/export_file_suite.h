/* "MediaCore Export File Suite": the exporter's access to the output file the host
 * chose. The host owns the file object and sets every entry; the plug-in calls them.
 * Each entry takes the host's file object first and returns suiteError_NoError on
 * success. */
#pragma once

#include "sdk/premiere/pr_types.h"

#define kPrSDKExportFileSuite "MediaCore Export File Suite"
#define kPrSDKExportFileSuiteVersion 1

#ifdef __cplusplus
extern "C" {
#endif

typedef csSDK_uint32 csSDK_FileObject;  /* the host's name for one output file */

typedef enum PrFileSeekMode {
    fileSeekMode_Begin = 0,
    fileSeekMode_Current = 1,
    fileSeekMode_End = 2
} PrFileSeekMode;

typedef struct PrSDKExportFileSuite {
    /* Opens the file object for writing, empty, at position 0. */
    prSuiteError (*Open)(csSDK_FileObject inFileObject);
    /* Writes inDataSize bytes at the current position; all or an error. */
    prSuiteError (*Write)(csSDK_FileObject inFileObject, void* inData, csSDK_int32 inDataSize);
    /* Moves the position; outNewPosition receives the position from the start. */
    prSuiteError (*Seek)(csSDK_FileObject inFileObject, prInt64 inPosition, prInt64* outNewPosition,
                         PrFileSeekMode inSeekMode);
    /* Closes the file object opened by Open. */
    prSuiteError (*Close)(csSDK_FileObject inFileObject);
    /* The file's path in UTF-16. With a null outPlatformPath only *ioPathLength is set,
     * to the length in units without the terminator; else at most *ioPathLength units
     * are copied (no terminator is added). */
    prSuiteError (*GetPlatformPath)(csSDK_FileObject inFileObject, csSDK_int32* ioPathLength,
                                    prUTF16Char* outPlatformPath);
} PrSDKExportFileSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
