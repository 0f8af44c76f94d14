// Basic types of the Photoshop plug-in interface: results, four-character
// codes, handles, buffers, points and rectangles.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t OSErr;        // result code; 0 is no error
typedef uint32_t OSType;      // four-character code, first character in the top byte
typedef uint32_t PIType;      // same as OSType, used for property keys and signatures
typedef uint8_t Boolean;      // 0 false, nonzero true
typedef char* Ptr;            // address of a locked block

// A relocatable block of host memory. Opaque to plug-ins: its bytes are reached
// only through the handle suite's lock procedure.
typedef struct PIHandleBlock* Handle;

// A host buffer from the buffer suite. Opaque to plug-ins.
typedef struct PIBufferBlock* BufferID;

// 16-bit point, vertical first.
typedef struct Point {
    int16_t v;
    int16_t h;
} Point;

// 16-bit rectangle; right and bottom are exclusive.
typedef struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
} Rect;

// 32-bit point, vertical first.
typedef struct VPoint {
    int32_t v;
    int32_t h;
} VPoint;

// 32-bit rectangle; right and bottom are exclusive.
typedef struct VRect {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
} VRect;

#ifdef __cplusplus
}  // extern "C"

// Four-character code from its characters, first character in the top byte.
constexpr OSType PIFourCC(const char (&code)[5]) {
    return (OSType(uint8_t(code[0])) << 24) | (OSType(uint8_t(code[1])) << 16) |
           (OSType(uint8_t(code[2])) << 8) | OSType(uint8_t(code[3]));
}
#endif
