/* Fault switches and file-handle accounting of the stand-in, for tests and the
 * simulated hosts. Not part of the Windows interface: plug-ins never call these.
 * Switches are process-wide; KestrixFaults_Reset clears them all. */
#pragma once

#include "sdk/win32/win32_base.h"

KESTRIX_BEGIN_C

/* The next `count` CloseHandle calls on valid handles fail with ERROR_GEN_FAILURE
 * and leave the handle open. */
KESTRIX_WIN32_API void KestrixFaults_FailCloseHandle(int count);
/* WriteFile writes at most `bytes` more bytes in total, then fails with
 * ERROR_DISK_FULL (a write crossing the limit is short). Negative: no limit. */
KESTRIX_WIN32_API void KestrixFaults_LimitWrites(int64_t bytes);
/* The next `count` ReadFile calls fail with ERROR_READ_FAULT before reading. */
KESTRIX_WIN32_API void KestrixFaults_FailReadFile(int count);
/* The next `count` CreateFileW / CreateFileA calls fail with ERROR_ACCESS_DENIED. */
KESTRIX_WIN32_API void KestrixFaults_FailCreateFile(int count);
/* The next `count` FlushFileBuffers calls fail with ERROR_WRITE_FAULT. */
KESTRIX_WIN32_API void KestrixFaults_FailFlush(int count);
/* The next `count` SetFilePointerEx calls fail with ERROR_INVALID_PARAMETER. */
KESTRIX_WIN32_API void KestrixFaults_FailSeek(int count);
KESTRIX_WIN32_API void KestrixFaults_Reset(void);

/* File handles currently open in the process. */
KESTRIX_WIN32_API int KestrixFiles_OpenHandleCount(void);
/* The UTF-8 path of the index-th open handle (oldest first) into buffer; returns the
 * length of the path, or -1 when index is out of range. */
KESTRIX_WIN32_API int KestrixFiles_OpenHandlePath(int index, char* buffer, size_t bufferSize);

KESTRIX_END_C
