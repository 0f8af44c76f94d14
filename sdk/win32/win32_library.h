/* Loading libraries: dlopen underneath, with the process-attach notification
 * and the resource table of the library's image section (win32_image.h). */
#pragma once

#include "sdk/win32/win32_base.h"

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

KESTRIX_BEGIN_C

/* Loads the library (or adds a reference when it is loaded already). On its first
 * load its entry point receives DLL_PROCESS_ATTACH; FALSE from it unloads the
 * library and fails with ERROR_DLL_INIT_FAILED. */
KESTRIX_WIN32_API HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
KESTRIX_WIN32_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
/* The last reference sends DLL_PROCESS_DETACH and unloads. */
KESTRIX_WIN32_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
KESTRIX_WIN32_API FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
/* Null gives the program itself (whose image section, if any, is found too). */
KESTRIX_WIN32_API HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);
/* The module's path and its terminator, in nSize units at most; returns the path's
 * length. A buffer too small gets the first nSize - 1 units and a terminator, and
 * the result is nSize with ERROR_INSUFFICIENT_BUFFER (nSize 0: nothing written, 0). */
KESTRIX_WIN32_API DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);

KESTRIX_END_C
