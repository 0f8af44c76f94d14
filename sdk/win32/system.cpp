/*
 * Fills a SYSTEM_INFO from the build's target architecture and sysconf, with fixed values for the
 * address range and allocation granularity. A null pointer is ignored.
 */
#include <unistd.h>

#include <cstring>

#include "sdk/win32/win32_system.h"

extern "C" void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo) {
    if (!lpSystemInfo) return;
    // Fields not set below read as zero.
    std::memset(lpSystemInfo, 0, sizeof(*lpSystemInfo));
#if defined(__x86_64__)
    lpSystemInfo->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__aarch64__)
    lpSystemInfo->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
    lpSystemInfo->u.s.wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
    long page = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, so a fallback is needed before the unsigned cast.
    lpSystemInfo->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    lpSystemInfo->dwAllocationGranularity = 65536;
    lpSystemInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
    lpSystemInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7FFFFFFEFFFFULL));
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    if (count < 1) count = 1;
    lpSystemInfo->dwNumberOfProcessors = static_cast<DWORD>(count);
    const int maskBits = static_cast<int>(sizeof(DWORD_PTR) * 8);
    // One bit per processor: 8 gives 0xFF. Shifting by the type's full width is undefined, so 64
    // or more on a 64-bit build takes the all-ones branch.
    lpSystemInfo->dwActiveProcessorMask =
        count >= maskBits ? ~static_cast<DWORD_PTR>(0) : ((static_cast<DWORD_PTR>(1) << count) - 1);
    lpSystemInfo->dwProcessorType = 8664;
}
