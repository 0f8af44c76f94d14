/* Basic types of the Premiere Pro plug-in interface.
 *
 * Threads: the host calls an entry point on one thread at a time, and a plug-in calls
 * the host's suites and memory functions on the thread of the call in progress. */
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int16_t csSDK_int16;
typedef int32_t csSDK_int32;
typedef uint32_t csSDK_uint32;
typedef int64_t prInt64;
typedef char16_t prUTF16Char;
typedef csSDK_int32 prBool;        /* 0 false, 1 true */
typedef csSDK_int32 prSuiteError;  /* result of a suite function */
typedef csSDK_int32 prMALError;    /* result of an entry point */

/* A point in time or a duration in ticks; the Time Suite says how many ticks make a
 * second. */
typedef prInt64 PrTime;

/* Pixel rectangle; right and bottom are exclusive. */
typedef struct prRect {
    csSDK_int32 left;
    csSDK_int32 top;
    csSDK_int32 right;
    csSDK_int32 bottom;
} prRect;

/* A frame owned by the host, reached through the PPix suites. */
typedef struct PPixOpaque* PPixHand;

/* Host memory from the memory functions and the Memory Manager Suite. A handle is the
 * address of a master pointer that holds the data address. */
typedef char* PrMemoryPtr;
typedef char** PrMemoryHandle;

/* A window of the host's user interface. */
typedef void* prWnd;

#ifdef __cplusplus
}  /* extern "C" */
#endif

/* A four-character code, first character in the high byte ('Kstx'). */
#define PR_FOURCC(a, b, c, d)                                                                  \
    ((csSDK_uint32)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) |        \
                    ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))

#define malNoError ((prMALError)0)

/* Field types of frames and files. */
#define prFieldsNone 0
#define prFieldsUpperFirst 1
#define prFieldsLowerFirst 2
#define prFieldsUnknown 3  /* interlaced, order not known */

/* Suite results. The failure values are ours; 0 is success everywhere. */
#define suiteError_NoError ((prSuiteError)0)
#define suiteError_Fail ((prSuiteError)INT32_MIN)                /* the call did not do its work */
#define suiteError_InvalidParms ((prSuiteError)(INT32_MIN + 1))  /* a null, unknown or out-of-range argument */
#define suiteError_OutOfMemory ((prSuiteError)(INT32_MIN + 2))   /* the host could not allocate */
#define suiteError_Unsupported ((prSuiteError)(INT32_MIN + 3))   /* the host does not offer this function */
#define suiteError_FileError ((prSuiteError)(INT32_MIN + 4))     /* the operating system refused a file operation */
