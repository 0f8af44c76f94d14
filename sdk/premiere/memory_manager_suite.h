/* "Premiere Memory Manager Suite": host memory for exporters. The host sets every
 * entry; the plug-in calls them. Blocks belong to the plug-in until it disposes of
 * them; the host reports any left at the end. */
#pragma once

#include "sdk/premiere/pr_types.h"

#define kPrSDKMemoryManagerSuite "Premiere Memory Manager Suite"
#define kPrSDKMemoryManagerSuiteVersion 3

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PrSDKMemoryManagerSuite {
    /* A block of inByteCount bytes (contents undefined), or null when refused. */
    PrMemoryPtr (*NewPtr)(csSDK_uint32 inByteCount);
    /* The same, zero-filled. */
    PrMemoryPtr (*NewPtrClear)(csSDK_uint32 inByteCount);
    void (*DisposePtr)(PrMemoryPtr inPtr);
    /* Bytes in the block; 0 for null or a block the host does not know. */
    csSDK_uint32 (*GetPtrSize)(PrMemoryPtr inPtr);
} PrSDKMemoryManagerSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
