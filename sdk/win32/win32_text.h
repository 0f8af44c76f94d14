/* Conversion between UTF-16 and multi-byte text. Every code page is UTF-8 here. */
#pragma once

#include "sdk/win32/win32_base.h"

#define CP_ACP 0
#define CP_UTF8 65001
#define MB_ERR_INVALID_CHARS 0x00000008UL
#define WC_ERR_INVALID_CHARS 0x00000080UL

KESTRIX_BEGIN_C

/* cbMultiByte / cchWideChar of -1 means a zero-terminated input whose terminator is
 * converted too. A zero output size asks for the size needed.
 * MultiByteToWideChar: malformed UTF-8, a character cut by an explicit cbMultiByte
 * included, fails with ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS; without
 * it each maximal ill-formed part becomes one U+FFFD. WideCharToMultiByte refuses
 * unpaired surrogates with ERROR_NO_UNICODE_TRANSLATION whatever the flags. */
KESTRIX_WIN32_API int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags,
                                                 LPCSTR lpMultiByteStr, int cbMultiByte,
                                                 LPWSTR lpWideCharStr, int cchWideChar);
KESTRIX_WIN32_API int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags,
                                                 LPCWSTR lpWideCharStr, int cchWideChar,
                                                 LPSTR lpMultiByteStr, int cbMultiByte,
                                                 LPCSTR lpDefaultChar, BOOL* lpUsedDefaultChar);

KESTRIX_END_C
