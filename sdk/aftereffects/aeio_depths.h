// Depth codes of footage and output, and the flags by which a module tells the
// host which output depths it writes.
#pragma once

#include "sdk/aftereffects/ae_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Depth codes (AEGP_Get/SetInSpecDepth, AEGP_Get/SetOutSpecDepth): bits per
// pixel for colour, two codes of their own for grey.
enum {
    AEIO_Depth_24 = 24,          // 8-bit RGB
    AEIO_Depth_32 = 32,          // 8-bit RGBA
    AEIO_Depth_GRAY_8 = 40,      // 8-bit grey
    AEIO_Depth_48 = 48,          // 16-bit RGB
    AEIO_Depth_64 = 64,          // 16-bit RGBA
    AEIO_Depth_96 = 96,          // float RGB
    AEIO_Depth_128 = 128,        // float RGBA
    AEIO_Depth_GRAY_16 = -16,    // 16-bit grey
};

// AEIO_GetDepths answers with the depths the module writes. Bits 0 to 5 and 8
// stand for depths (indexed and low-bit colour) this interface has no worlds for.
typedef A_long AEIO_SupportedDepthFlags;
enum {
    AEIO_SupportedDepthFlags_NONE = 0,
    AEIO_SupportedDepthFlags_DEPTH_24 = 1 << 6,
    AEIO_SupportedDepthFlags_DEPTH_32 = 1 << 7,
    AEIO_SupportedDepthFlags_DEPTH_GRAY_8 = 1 << 9,
    AEIO_SupportedDepthFlags_DEPTH_GRAY_16 = 1 << 10,
    AEIO_SupportedDepthFlags_DEPTH_48 = 1 << 11,
    AEIO_SupportedDepthFlags_DEPTH_64 = 1 << 12,
    AEIO_SupportedDepthFlags_DEPTH_96 = 1 << 13,
    AEIO_SupportedDepthFlags_DEPTH_128 = 1 << 14,
};

#ifdef __cplusplus
}  // extern "C"
#endif
