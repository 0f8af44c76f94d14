// Basic types of the After Effects plug-in interface: results, integers of
// fixed widths, UTF-16 text, times, ratios, rectangles and points.
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t A_Err;          // result of every host and plug-in function; 0 is success
typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;            // narrow text: NUL-terminated, ASCII in this interface
typedef uint8_t A_u_char;
typedef uint8_t A_Boolean;      // 0 false, non-zero true
typedef int64_t A_longlong;
typedef uint64_t A_u_longlong;
typedef double A_FpLong;
typedef float A_FpShort;
typedef int32_t A_Fixed;        // 16.16 fixed point: 0x00180000 is 24.0
typedef char16_t A_UTF16Char;   // wide text (file paths): UTF-16 in machine order, NUL-terminated

// A time of value / scale seconds.
typedef struct A_Time {
    A_long value;
    A_u_long scale;             // ticks per second; never 0 in a valid time
} A_Time;

// num / den, for pixel aspect ratios and scales.
typedef struct A_Ratio {
    A_long num;
    A_u_long den;
} A_Ratio;

// A rectangle in pixels; right and bottom are exclusive.
typedef struct A_LRect {
    A_long left;
    A_long top;
    A_long right;
    A_long bottom;
} A_LRect;

typedef struct A_LPoint {
    A_long x;
    A_long y;
} A_LPoint;

#ifdef __cplusplus
}  // extern "C"
#endif
