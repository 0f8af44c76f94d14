// Parameter block of the about selector.
#pragma once

#include "sdk/photoshop/pi_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct SPBasicSuite;

typedef struct AboutRecord {
    void* platformData;              // host: the host's window, for a dialog's owner
    struct SPBasicSuite* sSPBasic;   // host: the basic suite
    void* plugInRef;                 // host: the plug-in's reference for the basic suite
} AboutRecord;

#ifdef __cplusplus
}  // extern "C"
#endif
