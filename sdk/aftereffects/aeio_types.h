// The host's names for what a file module works on: footage being read (an
// in-spec), output being written (an out-spec), and small value types of the
// AEIO calls.
#pragma once

#include "sdk/aftereffects/aegp_memory_suite.h"

#ifdef __cplusplus
extern "C" {
#endif

// One piece of footage; opaque, reached through the "AEGP IO In Suite". Its
// options handle is the module's, attached with AEGP_SetInSpecOptionsHandle.
typedef struct AEIO_InSpecBlock* AEIO_InSpecH;
// One output (an output module set to the module's format); opaque, reached
// through the "AEGP IO Out Suite".
typedef struct AEIO_OutSpecBlock* AEIO_OutSpecH;

// Flat (project) copies of options travel in memory handles.
typedef AEGP_MemHandle AEIO_Handle;

typedef A_u_longlong AEIO_FileSize;   // bytes
typedef A_long AEIO_ModuleSignature;  // four-character code (SP_FOURCC) of a module

#ifdef __cplusplus
}  // extern "C"
#endif
