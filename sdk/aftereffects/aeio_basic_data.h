// What the host hands to every function of a file module's table.
#pragma once

#include "sdk/aftereffects/aegp_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct SPBasicSuite;

// Shows a message to the user: msgZ with the error number err_number (0 for a
// plain message). Returns 0 once shown.
typedef A_Err (*AEIO_MessageFunc)(A_long err_number, const A_char* msgZ);

// Set by the host before each call, valid for the call only.
typedef struct AEIO_BasicData {
    A_long flags;                           // host: 0
    const struct SPBasicSuite* pica_basicP; // host: the basic suite, for acquiring the other suites
    AEGP_PluginID aegp_plug_id;             // host: the identifier the module registered with
    AEGP_IORefcon aegp_refconPV;            // host: the refcon given to AEGP_RegisterIO
    AEIO_MessageFunc msg_func;              // host
} AEIO_BasicData;

#ifdef __cplusplus
}  // extern "C"
#endif
