/* Basic types shared by the Adobe host interfaces (Photoshop, After Effects,
 * Premiere Pro). */
#pragma once

#include <stddef.h>
#include <stdint.h>

typedef int32_t SPErr;
typedef int32_t SPBoolean;

/* A four-character code as a 32-bit value, first character in the high byte. */
#define SP_FOURCC(a, b, c, d) \
    ((int32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | \
               ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

#define kSPNoError ((SPErr)0)
#define kSPUnimplementedError SP_FOURCC('!', 'I', 'M', 'P')
#define kSPBadParameterError SP_FOURCC('P', 'a', 'r', 'm')
#define kSPOutOfMemoryError ((SPErr)-108)
#define kSPSuiteNotFoundError SP_FOURCC('S', '!', 'F', 'd')
#define kSPSuiteNotAcquiredError SP_FOURCC('S', '!', 'A', 'q')
