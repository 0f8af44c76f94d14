// "AEGP Memory Suite" version 1: relocatable blocks of host memory, each owned
// by a plug-in and described by a text, so the host can name what was left
// allocated. The host sets every entry; the plug-in calls them from any thread.
#pragma once

#include "sdk/aftereffects/aegp_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAEGPMemorySuite "AEGP Memory Suite"
#define kAEGPMemorySuiteVersion1 1

// A block of host memory; its bytes are reached only while it is locked.
typedef struct AEGP_MemHandleBlock* AEGP_MemHandle;
typedef A_u_longlong AEGP_MemSize;   // bytes

typedef A_long AEGP_MemFlag;
enum {
    AEGP_MemFlag_NONE = 0,           // the new block's bytes are undefined
    AEGP_MemFlag_CLEAR = 1 << 0,     // the new block is zero-filled
    AEGP_MemFlag_QUIET = 1 << 1,     // a refusal is not announced to the user (this host never announces)
};

typedef struct AEGP_MemorySuite1 {
    // A new unlocked block of `size` bytes owned by plugin_id; whatZ describes it
    // (the host keeps a copy). On refusal *memPH is null and the result A_Err_ALLOC.
    A_Err (*AEGP_NewMemHandle)(AEGP_PluginID plugin_id, const A_char* whatZ, AEGP_MemSize size,
                               AEGP_MemFlag flags, AEGP_MemHandle* memPH);
    // Releases a block, whoever made it. Every block handed to a plug-in to keep
    // is released exactly once, unlocked.
    A_Err (*AEGP_FreeMemHandle)(AEGP_MemHandle memH);
    // Locks the block (locks count) and sets *ptr_to_ptr to its first byte, which
    // stays put until the matching unlock. On failure *ptr_to_ptr is null.
    A_Err (*AEGP_LockMemHandle)(AEGP_MemHandle memH, void** ptr_to_ptr);
    A_Err (*AEGP_UnlockMemHandle)(AEGP_MemHandle memH);
    // *sizeP: the block's size in bytes.
    A_Err (*AEGP_GetMemHandleSize)(AEGP_MemHandle memH, AEGP_MemSize* sizeP);
} AEGP_MemorySuite1;

#ifdef __cplusplus
}  // extern "C"
#endif
