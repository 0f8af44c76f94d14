/* Basic types of the Premiere Pro plug-in interface. */
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

typedef int32_t csSDK_int32;
typedef uint32_t csSDK_uint32;
typedef int64_t prInt64;
typedef char16_t prUTF16Char;
typedef csSDK_int32 prSuiteError;

#define suiteError_NoError ((prSuiteError)0)
#define malNoError 0
