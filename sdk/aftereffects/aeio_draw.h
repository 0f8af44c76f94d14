// The request to draw a frame of footage into a world (AEIO_DrawSparseFrame),
// with the host's interrupt functions.
#pragma once

#include "sdk/aftereffects/ae_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef A_long PF_Quality;
enum {
    PF_Quality_LO = 0,
    PF_Quality_HI = 1,
};

// The world's size over the footage's size, per axis.
typedef struct AEIO_RationalScale {
    A_Ratio x;
    A_Ratio y;
} AEIO_RationalScale;

// Set by the host. Both functions take `refcon`; either may be null. They may be
// called only from the thread that made the host call (thread index 0 of an
// iteration started in that call).
typedef struct AEIO_InterruptFuncs {
    void* refcon;                                          // host
    A_Err (*abort0)(void* refcon);                         // host: non-zero asks the module to stop and return it
    A_Err (*progress0)(void* refcon, A_long count, A_long total);  // host: count of total done; non-zero as abort0
} AEIO_InterruptFuncs;

// What the module may set in *draw_flagsP.
typedef A_long AEIO_DrawingFlags;
enum {
    AEIO_DFlags_NONE = 0,
};

// Set by the host for one draw.
typedef struct AEIO_DrawSparseFramePB {
    PF_Quality qual;                // host
    AEIO_RationalScale rs;          // host: world size over footage size
    A_Time tr;                      // host: time of the frame within the footage
    A_LRect required_region0;       // host: the part of the world needed; all 0: all of it
    AEIO_InterruptFuncs inter;      // host
} AEIO_DrawSparseFramePB;

#ifdef __cplusplus
}  // extern "C"
#endif
