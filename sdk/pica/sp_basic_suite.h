/* The basic suite: how a plug-in acquires the host's other suites by name and
 * version. The host sets every entry; plug-ins call them. Every successful
 * AcquireSuite is matched by one ReleaseSuite with the same name and version. */
#pragma once

#include "sdk/pica/sp_types.h"

#define kSPBasicSuite "SP Basic Suite"
#define kSPBasicSuiteVersion 4

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SPBasicSuite {
    /* *suite receives the suite's function table, or null with
     * kSPSuiteNotFoundError when the host has no such name and version. */
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
    /* Non-zero when the two names are the same text. */
    SPBoolean (*IsEqual)(const char* token1, const char* token2);
    /* Host memory blocks. */
    SPErr (*AllocateBlock)(size_t size, void** block);
    SPErr (*FreeBlock)(void* block);
    SPErr (*ReallocateBlock)(void* block, size_t newSize, void** newblock);
    /* Fills unused table slots; always kSPUnimplementedError. */
    SPErr (*Undefined)(void);
} SPBasicSuite;

#ifdef __cplusplus
}  /* extern "C" */
#endif
