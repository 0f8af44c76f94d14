// "AEGP Iterate Suite" version 1: runs a function over a range of indexes on
// the host's threads. The host sets the entry; the plug-in calls it.
#pragma once

#include "sdk/aftereffects/ae_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define kAEGPIterateSuite "AEGP Iterate Suite"
#define kAEGPIterateSuiteVersion1 1

// Called once per index i (0 <= i < iterationsL) on a host thread. thread_indexL
// names the host thread (0 to threads - 1); index 0 is the thread that called
// AEGP_IterateGeneric. Calls on different threads run at the same time; refconPV
// is shared by all of them. Non-zero stops the iteration.
typedef A_Err (*AEGP_IterateGenericFunc)(void* refconPV, A_long thread_indexL, A_long i, A_long iterationsL);

typedef struct AEGP_IterateSuite1 {
    // Calls fn_func for every index, each exactly once, unless one call returns
    // non-zero: then no further index is started, calls already running finish,
    // and the first non-zero result is returned. Returns after every call has
    // returned; 0 when all returned 0. iterationsL of 0 makes no call.
    A_Err (*AEGP_IterateGeneric)(A_long iterationsL, void* refconPV, AEGP_IterateGenericFunc fn_func);
} AEGP_IterateSuite1;

#ifdef __cplusplus
}  // extern "C"
#endif
