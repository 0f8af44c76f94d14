/* Pixel formats of host frames. A pixel format code keeps its first character in the
 * low byte, so 'bgra' is 0x61726762. */
#pragma once

#include "sdk/premiere/pr_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef csSDK_uint32 PrPixelFormat;

#ifdef __cplusplus
}  /* extern "C" */
#endif

#define PR_PIXEL_FORMAT(a, b, c, d)                                                            \
    ((PrPixelFormat)((uint32_t)(uint8_t)(a) | ((uint32_t)(uint8_t)(b) << 8) |                \
                     ((uint32_t)(uint8_t)(c) << 16) | ((uint32_t)(uint8_t)(d) << 24)))

/* Four 8-bit values per pixel in memory order B, G, R, A (0..255), straight alpha. */
#define PrPixelFormat_BGRA_4444_8u PR_PIXEL_FORMAT('b', 'g', 'r', 'a')
/* Four 16-bit values per pixel in memory order B, G, R, A, each 0..32768 (the hosts'
 * 16-bit range), straight alpha. */
#define PrPixelFormat_BGRA_4444_16u PR_PIXEL_FORMAT('B', 'g', 'r', 'a')
