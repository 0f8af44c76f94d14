/*
 * Keeps the calling thread's last Win32 error, which the library's own code and the exported
 * functions both set, and translates errno values into such codes without storing them.
 */
#include <cerrno>

#include "sdk/win32/internal/common.h"
#include "sdk/win32/win32_errors.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
}

namespace kestrix::win32 {

void setLastErrorInternal(DWORD error) { lastError = error; }

// Many errno values share a code, so the original can't be recovered. ENOENT always means a
// missing file here; statError in files.cpp tells a missing folder apart.
DWORD errorFromErrno(int err) {
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace kestrix::win32

extern "C" {

DWORD WINAPI GetLastError(void) { return lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { lastError = dwErrCode; }

}
