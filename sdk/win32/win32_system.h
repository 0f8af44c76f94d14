/* System information: the logical processor count and memory page sizes. */
#pragma once

#include "sdk/win32/win32_base.h"

/* Declares the record GetSystemInfo fills for its caller, with the values its
   wProcessorArchitecture field can take. */
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xffff

KESTRIX_BEGIN_C

typedef struct _SYSTEM_INFO {
    /* The two views share storage: on little-endian machines the architecture is the low half of
       dwOemId. */
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        } s;
    } u;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    /* One bit per processor, so a 64-bit mask can describe at most 64. */
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;  /* logical processors online */
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

KESTRIX_WIN32_API void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
KESTRIX_END_C
