// Effect worlds: the host's images. A world is width x height pixels of one
// pixel format, rows top to bottom, each row `rowbytes` bytes after the one
// before it. Rows may be padded: rowbytes can exceed width x pixel size, and
// the bytes past a row's last pixel belong to the host.
#pragma once

#include "sdk/aftereffects/ae_types.h"
#include "sdk/pica/sp_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef A_Boolean PF_Boolean;

// An effect's reference for the PF suites; file modules pass null (no effect).
typedef struct PF_ProgPtrBlock* PF_ProgPtr;

// A rectangle of a world in pixels; right and bottom are exclusive.
typedef A_LRect PF_Rect;

// Pixel formats, as PF_GetPixelFormat reports them. Every format holds four
// channels per pixel in the order alpha, red, green, blue; colour is straight
// (not multiplied by alpha) in this interface.
typedef A_long PF_PixelFormat;
enum {
    PF_PixelFormat_ARGB32 = SP_FOURCC('a', 'r', 'g', 'b'),   // PF_Pixel8: 0..255
    PF_PixelFormat_ARGB64 = SP_FOURCC('a', 'r', 'g', 'w'),   // PF_Pixel16: 0..32768
    PF_PixelFormat_ARGB128 = SP_FOURCC('a', 'r', 'g', 'f'),  // PF_PixelFloat: nominal 0.0..1.0
    PF_PixelFormat_INVALID = SP_FOURCC('b', 'a', 'd', 'f'),  // not a world of this host
};

enum {
    PF_MAX_CHAN8 = 255,
    PF_MAX_CHAN16 = 32768,      // the host's 16-bit range is 0..32768, not 0..65535
};

typedef struct PF_Pixel8 {
    A_u_char alpha;
    A_u_char red;
    A_u_char green;
    A_u_char blue;
} PF_Pixel8;

typedef struct PF_Pixel16 {
    A_u_short alpha;
    A_u_short red;
    A_u_short green;
    A_u_short blue;
} PF_Pixel16;

typedef struct PF_PixelFloat {
    A_FpShort alpha;
    A_FpShort red;
    A_FpShort green;
    A_FpShort blue;
} PF_PixelFloat;

// Every field is set by the host (PF_NewWorld, or the host's own world handed
// to a call) and only read by the plug-in; the pixels are the plug-in's to
// write in the calls that hand it the world.
typedef struct PF_EffectWorld {
    A_long world_flags;         // host: 0 (no flags are defined in this interface)
    void* data;                 // host: first byte of row 0, aligned for the pixel type
    A_long rowbytes;            // host: bytes from one row's start to the next's; at least width x pixel size
    A_long width;               // host: pixels per row
    A_long height;              // host: rows
} PF_EffectWorld;

#ifdef __cplusplus
}  // extern "C"
#endif
