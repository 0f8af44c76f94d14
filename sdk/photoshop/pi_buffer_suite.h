// Host buffers for large blocks such as image bands.
#pragma once

#include "sdk/photoshop/pi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef OSErr (*AllocateBufferProc)(int32_t size, BufferID* bufferID);  // *bufferID null on failure
typedef Ptr (*LockBufferProc)(BufferID bufferID, Boolean moveHigh);
typedef void (*UnlockBufferProc)(BufferID bufferID);
typedef void (*FreeBufferProc)(BufferID bufferID);
typedef int32_t (*BufferSpaceProc)(void);                                // bytes available

// Procedures in this order; numBufferProcs counts how many are valid from
// allocateProc on (4 covers allocateProc to freeProc).
typedef struct BufferProcs {
    int16_t bufferProcsVersion;       // host: kCurrentBufferProcsVersion
    int16_t numBufferProcs;           // host: number of procedures below
    AllocateBufferProc allocateProc;  // host
    LockBufferProc lockProc;          // host
    UnlockBufferProc unlockProc;      // host
    FreeBufferProc freeProc;          // host
    BufferSpaceProc spaceProc;        // host
} BufferProcs;

enum {
    kCurrentBufferProcsVersion = 2,
    kCurrentBufferProcsCount = 5,
};

#ifdef __cplusplus
}  // extern "C"
#endif
