/* Base types of the Windows interface the plug-ins and hosts are written against.
 * Names and meanings are those of Win32; the implementation is the kestrix_win32
 * shared library on POSIX. UTF-16 text is char16_t (wchar_t is 32 bits here). */
#pragma once

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#if defined(KESTRIX_WIN32_BUILDING)
/* Keeps the marked functions exported even when the library is compiled with hidden visibility as
   its default. */
#define KESTRIX_WIN32_API __attribute__((visibility("default")))
#else
#define KESTRIX_WIN32_API
#endif

#ifdef __cplusplus
#define KESTRIX_EXTERN_C extern "C"
#define KESTRIX_BEGIN_C extern "C" {
#define KESTRIX_END_C }
#else
#define KESTRIX_EXTERN_C
#define KESTRIX_BEGIN_C
#define KESTRIX_END_C
#endif

#define WINAPI
#define CALLBACK
#define APIENTRY

/* C linkage gives the declarations the same unmangled names in C and C++ callers. */
KESTRIX_BEGIN_C

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
/* Fixed at 32 bits because a plain long is 64 bits on common 64-bit POSIX systems, which would
   change the layout of structures using it. */
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef unsigned int UINT;
typedef int INT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
/* Message parameters are as wide as a pointer, so either can carry an address as well as a number. */
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef char CHAR;
typedef char16_t WCHAR;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
/* Pointers to distinct, undefined structures let the compiler reject a window passed as a module.
   A plain HANDLE is void* and gives no such check. */
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HRSRC__* HRSRC;
typedef HANDLE HGLOBAL;
/* A placeholder signature: cast to the function's real type before calling. */
typedef INT_PTR (*FARPROC)(void);

/* Both views share the same eight bytes, and the halves line up with QuadPart on little-endian
   machines. For 0x140000000, HighPart is 1 and LowPart is 0x40000000. */
typedef union _LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

/* Left incomplete, so callers can pass a pointer but cannot create one of these. */
typedef struct _OVERLAPPED OVERLAPPED, *LPOVERLAPPED;

KESTRIX_END_C

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD_PTR)(w)) & 0xff))
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
