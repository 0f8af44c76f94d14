// Host memory handles: the handle suite of a FormatRecord, and the same
// service offered by name through the basic suite.
#pragma once

#include "sdk/photoshop/pi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef Handle (*NewPIHandleProc)(int32_t size);                  // null when out of memory
typedef void (*DisposePIHandleProc)(Handle h);
typedef int32_t (*GetPIHandleSizeProc)(Handle h);                  // bytes; 0 for null
typedef OSErr (*SetPIHandleSizeProc)(Handle h, int32_t newSize);   // keeps the leading bytes
typedef Ptr (*LockPIHandleProc)(Handle h, Boolean moveHigh);       // address while locked
typedef void (*UnlockPIHandleProc)(Handle h);
typedef void (*RecoverSpacePIHandleProc)(int32_t size);
typedef void (*DisposeRegularPIHandleProc)(Handle h);

// Procedures in this order; numHandleProcs counts how many are valid from
// newProc on (6 covers newProc to unlockProc).
typedef struct HandleProcs {
    int16_t handleProcsVersion;               // host: kCurrentHandleProcsVersion
    int16_t numHandleProcs;                   // host: number of procedures below
    NewPIHandleProc newProc;                  // host
    DisposePIHandleProc disposeProc;          // host
    GetPIHandleSizeProc getSizeProc;          // host
    SetPIHandleSizeProc setSizeProc;          // host
    LockPIHandleProc lockProc;                // host
    UnlockPIHandleProc unlockProc;            // host
    RecoverSpacePIHandleProc recoverSpaceProc;   // host
    DisposeRegularPIHandleProc disposeRegularHandleProc;  // host
} HandleProcs;

enum {
    kCurrentHandleProcsVersion = 1,
    kCurrentHandleProcsCount = 8,
};

// The handle service acquired by name from the basic suite, for plug-ins
// that are given no handle suite in their record.
#define kPSHandleSuite "Photoshop Handle Suite for Plug-ins"
enum { kPSHandleSuiteVersion1 = 1 };

typedef struct PSHandleSuite1 {
    Handle (*New)(int32_t size);                        // host; null when out of memory
    void (*Dispose)(Handle h);                          // host
    void (*SetLock)(Handle h, Boolean lock, Ptr* address, Boolean* oldLock);  // host
    int32_t (*GetSize)(Handle h);                       // host
    OSErr (*SetSize)(Handle h, int32_t newSize);        // host
} PSHandleSuite1;

#ifdef __cplusplus
}  // extern "C"
#endif
