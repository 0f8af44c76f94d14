/* The memory functions the host hands to an importer in its standard parameters. The
 * host sets every entry; the plug-in calls them. Blocks belong to the plug-in until it
 * disposes of them; the host reports any left at the end. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PlugMemoryFuncs {
    /* A block of `size` bytes, zero-filled, or null when the host refuses. */
    PrMemoryPtr (*newPtr)(csSDK_uint32 size);
    void (*disposePtr)(PrMemoryPtr ptr);
    /* A handle of `size` zero-filled bytes, or null when the host refuses. Its data is
     * at *handle and stays there while the handle is locked. */
    PrMemoryHandle (*newHandle)(csSDK_uint32 size);
    void (*disposeHandle)(PrMemoryHandle handle);
    /* Locks nest; every lock is matched by one unlock before the call returns. */
    void (*lockHandle)(PrMemoryHandle handle);
    void (*unlockHandle)(PrMemoryHandle handle);
    /* Bytes in the handle; 0 for null or a handle the host does not know. */
    csSDK_uint32 (*getHandleSize)(PrMemoryHandle handle);
} PlugMemoryFuncs;

#ifdef __cplusplus
}  /* extern "C" */
#endif
