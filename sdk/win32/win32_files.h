/* File handles by UTF-16 or narrow path, and whole-file copy, move and delete.
 * Each CreateFile opens its own file position. Share modes are honoured between
 * the handles of this process. Narrow paths are taken as UTF-8. */
#pragma once

#include "sdk/win32/win32_base.h"

/* Declares file access built around a handle: CreateFileW or CreateFileA opens it, the read,
   write, seek and size calls take it, and CloseHandle ends its use. Access, sharing, disposition
   and attributes are separate arguments of the open call. The copy, move and delete functions work
   on paths and need no handle. */
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define GENERIC_EXECUTE 0x20000000UL
#define GENERIC_ALL 0x10000000UL

/* These bits combine with |, and 0 shares the file with no other handle. */
#define FILE_SHARE_READ 0x00000001UL
#define FILE_SHARE_WRITE 0x00000002UL
#define FILE_SHARE_DELETE 0x00000004UL

/* Dispositions are alternatives, not bits, so exactly one is passed. They differ in what happens
   when the file exists or is missing: CREATE_NEW refuses an existing file, while CREATE_ALWAYS
   empties it. */
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001UL
#define FILE_ATTRIBUTE_HIDDEN 0x00000002UL
#define FILE_ATTRIBUTE_SYSTEM 0x00000004UL
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010UL
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020UL
#define FILE_ATTRIBUTE_NORMAL 0x00000080UL
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100UL
/* The flags share a parameter with the attributes above and combine with them. Their values
   overlap the access rights, 0x80000000 being GENERIC_READ as well, so swapped arguments compile
   without complaint. */
#define FILE_FLAG_WRITE_THROUGH 0x80000000UL
#define FILE_FLAG_RANDOM_ACCESS 0x10000000UL
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000UL

/* The origin for SetFilePointerEx. A distance of 0 from FILE_CURRENT reads the position without
   moving it, and 0 from FILE_END goes to the end. */
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

KESTRIX_BEGIN_C

KESTRIX_WIN32_API HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess,
                                            DWORD dwShareMode,
                                            LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                            DWORD dwCreationDisposition,
                                            DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
KESTRIX_WIN32_API HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess,
                                            DWORD dwShareMode,
                                            LPSECURITY_ATTRIBUTES lpSecurityAttributes,
                                            DWORD dwCreationDisposition,
                                            DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

/* Synchronous only: lpOverlapped must be null. */
KESTRIX_WIN32_API BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                                       LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped);
KESTRIX_WIN32_API BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer,
                                        DWORD nNumberOfBytesToWrite,
                                        LPDWORD lpNumberOfBytesWritten,
                                        LPOVERLAPPED lpOverlapped);
/* The distance is signed and passed by value; setting its QuadPart covers moves beyond 32 bits. */
KESTRIX_WIN32_API BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                                               PLARGE_INTEGER lpNewFilePointer,
                                               DWORD dwMoveMethod);
/* The size arrives through the pointer; the return value tells only whether the call succeeded. */
KESTRIX_WIN32_API BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
KESTRIX_WIN32_API BOOL WINAPI FlushFileBuffers(HANDLE hFile);
KESTRIX_WIN32_API BOOL WINAPI CloseHandle(HANDLE hObject);

/* A non-zero bFailIfExists protects an existing target, and FALSE lets it be replaced. */
KESTRIX_WIN32_API BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName,
                                        BOOL bFailIfExists);
/* Fails when the new name exists. */
KESTRIX_WIN32_API BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
KESTRIX_WIN32_API BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);

KESTRIX_END_C
