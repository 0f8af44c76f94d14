// The texts a host shows for a piece of footage or an output: a short kind and
// a longer description.
#pragma once

#include "sdk/aftereffects/ae_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    AEIO_MAX_TYPE_NAME_SIZE = 32,   // bytes of `type`, terminator included
    AEIO_MAX_MESSAGE_SIZE = 256,    // bytes of `sub_type`, terminator included
};

// The host hands it over with undefined content; the module writes both texts,
// NUL-terminated, before it returns 0.
typedef struct AEIO_Verbiage {
    A_char type[AEIO_MAX_TYPE_NAME_SIZE];   // plug-in: the kind of file ("Kestrix file")
    A_char sub_type[AEIO_MAX_MESSAGE_SIZE]; // plug-in: details; line feeds break lines
} AEIO_Verbiage;

#ifdef __cplusplus
}  // extern "C"
#endif
