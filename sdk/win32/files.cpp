// File handles on POSIX file descriptors, with Win32 share modes between the
// handles of this process, and the file fault switches.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/win32/internal/common.h"
#include "sdk/win32/kestrix_faults.h"
#include "sdk/win32/win32_errors.h"
#include "sdk/win32/win32_files.h"

namespace {

using kestrix::win32::errorFromErrno;
using kestrix::win32::fail;

// Owns its descriptor and closes it on destruction. It is held through shared_ptr, so a call still
// using it keeps the descriptor open after CloseHandle.
struct OpenFile {
    int fd = -1;
    bool canRead = false;
    bool canWrite = false;
    // What this handle lets other handles do with the file, not what it may do itself.
    DWORD share = 0;
    // Device and inode identify the file, so sharing conflicts are found even when it was opened
    // under two different names.
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path;
    ~OpenFile() {
        if (fd >= 0) ::close(fd);
    }
};

struct Identity {
    dev_t dev;
    ino_t ino;
};

std::mutex tableMutex;  // guards everything below
std::map<uintptr_t, std::shared_ptr<OpenFile>> table;
// Values only go up, by 4 per open, so a stale handle isn't found in the table instead of reaching
// a newer file.
uintptr_t nextHandle = 0x1000;

// Each counter is the number of upcoming calls that are to fail; zero switches the fault off.
int failCloseCount = 0;
int failReadCount = 0;
int failCreateCount = 0;
int failFlushCount = 0;
int failSeekCount = 0;
// Bytes that WriteFile may still write over all handles together; -1 means no limit.
int64_t writeAllowance = -1;

// Takes one from a fault counter; true when the call is to fail.
bool takeFault(int& counter) {
    // Takes tableMutex itself, so it must not be called with the lock held: std::mutex isn't
    // recursive. CloseHandle counts down inline for that reason.
    std::lock_guard<std::mutex> lock(tableMutex);
    if (counter <= 0) return false;
    --counter;
    return true;
}

// Copies the reference under the lock and lets the lock go, so a slow read or write doesn't hold
// up other handles. Returns null for an unknown handle.
std::shared_ptr<OpenFile> lookup(HANDLE h) {
    std::lock_guard<std::mutex> lock(tableMutex);
    auto it = table.find(reinterpret_cast<uintptr_t>(h));
    if (it == table.end()) return nullptr;
    return it->second;
}

// Whether a new open with this access and share mode can coexist with the
// handles already open on the file. Caller holds tableMutex.
bool sharingAllows(const Identity& id, bool read, bool write, DWORD share) {
    for (const auto& entry : table) {
        const OpenFile& f = *entry.second;
        if (f.dev != id.dev || f.ino != id.ino) continue;
        // The check runs both ways. First the open handle's share mode must permit the new access,
        // then the new share mode must permit the access already held. A reader that shares only
        // reading thus refuses a new writer, and a new open that shares nothing is refused by that
        // reader.
        if (read && !(f.share & FILE_SHARE_READ)) return false;
        if (write && !(f.share & FILE_SHARE_WRITE)) return false;
        if (f.canRead && !(share & FILE_SHARE_READ)) return false;
        if (f.canWrite && !(share & FILE_SHARE_WRITE)) return false;
    }
    return true;
}

// Whether every handle open on the file allows deleting or renaming it.
bool deleteAllowed(const Identity& id) {
    // Needs tableMutex held, as MoveFileW and DeleteFileW do. A file with no open handles passes.
    for (const auto& entry : table) {
        const OpenFile& f = *entry.second;
        if (f.dev == id.dev && f.ino == id.ino && !(f.share & FILE_SHARE_DELETE)) return false;
    }
    return true;
}

std::string parentOf(const std::string& path) {
    // "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".".
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The error for a path that does not exist: missing file or missing folder.
DWORD missingError(const std::string& path) {
    struct stat st;
    if (::stat(parentOf(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
    return ERROR_FILE_NOT_FOUND;
}

// Only ENOENT is ambiguous, so only then is the parent folder looked up. The errno value comes in
// as an argument because that lookup can change errno.
DWORD statError(const std::string& path, int err) {
    return err == ENOENT ? missingError(path) : errorFromErrno(err);
}

// On failure the last error is already set, so callers just return their own failure value. Null,
// unconvertible and empty names each get a different code.
bool widePath(LPCWSTR path, std::string& out) {
    if (!path) return fail(ERROR_INVALID_PARAMETER, false);
    if (!kestrix::win32::utf16ToUtf8(path, out)) return fail(ERROR_INVALID_NAME, false);
    if (out.empty()) return fail(ERROR_PATH_NOT_FOUND, false);
    return true;
}

HANDLE createFile(const std::string& path, DWORD access, DWORD share, DWORD disposition,
                  DWORD attributes) {
    // The fault comes before the other checks here, so a call that would fail anyway also uses one
    // up.
    if (takeFault(failCreateCount)) return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    if (path.empty()) return fail(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    // With neither kind of access the file is still opened, read-only, but canRead and canWrite
    // stay false and ReadFile and WriteFile refuse the handle.
    const bool read = (access & (GENERIC_READ | GENERIC_ALL)) != 0;
    const bool write = (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
    int flags = O_CLOEXEC;
    switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
        if (!write) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
        flags |= O_TRUNC;
        break;
    default: return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    }
    // Truncation needs a writable descriptor even when only read access is asked for.
    if (write || (flags & O_TRUNC)) flags |= read || !write ? O_RDWR : O_WRONLY;
    else flags |= O_RDONLY;

    // Held from the sharing check until the handle is in the table; otherwise two threads could
    // both pass the check and open conflicting handles.
    std::lock_guard<std::mutex> lock(tableMutex);
    struct stat st;
    // The checks must come before open(), because O_TRUNC would empty a file that another handle
    // doesn't share.
    const bool existed = ::stat(path.c_str(), &st) == 0;
    if (existed) {
        if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
        if (disposition == CREATE_NEW) return fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
        if (!sharingAllows({st.st_dev, st.st_ino}, read, write, share))
            return fail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
    }
    // The mode matters only when open() creates the file. The new descriptor can still write to a
    // file created as read-only.
    mode_t mode = (attributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0) {
        // Saved at once, because later calls may overwrite errno.
        int err = errno;
        return fail(statError(path, err), INVALID_HANDLE_VALUE);
    }
    // Reads the identity from the descriptor, which also covers a file just created, for which the
    // stat above found nothing.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    auto file = std::make_shared<OpenFile>();
    file->fd = fd;
    // Records the access asked for, not that of the descriptor: CREATE_ALWAYS with GENERIC_READ
    // holds an O_RDWR descriptor, yet WriteFile refuses it.
    file->canRead = read;
    file->canWrite = write;
    file->share = share;
    file->dev = st.st_dev;
    file->ino = st.st_ino;
    file->path = path;
    uintptr_t value = nextHandle;
    nextHandle += 4;
    table.emplace(value, std::move(file));
    // A successful open can still set ERROR_ALREADY_EXISTS; that is how the caller learns that
    // CREATE_ALWAYS or OPEN_ALWAYS met an existing file.
    const bool reportsExisting =
        existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS);
    kestrix::win32::setLastErrorInternal(reportsExisting ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(value);
}

// Copies the content and modification time of one descriptor into another.
bool copyContent(int from, int to, const struct stat& fromStat) {
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(ERROR_READ_FAULT, false);
        }
        if (got == 0) break;
        ssize_t done = 0;
        // write() may take less than it was given, so the loop goes on from done until the block
        // is out.
        while (done < got) {
            ssize_t put = ::write(to, buffer.data() + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return fail(errorFromErrno(errno) == ERROR_DISK_FULL ? ERROR_DISK_FULL : ERROR_WRITE_FAULT,
                            false);
            }
            done += put;
        }
    }
    // Set after the last write, which would otherwise update the modification time again. The
    // access time is carried over too, and failing to set them doesn't fail the copy.
    struct timespec times[2] = {fromStat.st_atim, fromStat.st_mtim};
    ::futimens(to, times);
    return true;
}

// Copy of a regular file; caller holds tableMutex and has made the checks.
bool copyFile(const std::string& from, const std::string& to, const struct stat& fromStat,
              bool exclusive) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(statError(from, errno), false);
    // O_EXCL makes the open itself fail if the target appeared after the caller's check.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    int out = ::open(to.c_str(), flags, fromStat.st_mode & 07777);
    if (out < 0) {
        // Saved because closing the source may change errno.
        int err = errno;
        ::close(in);
        return fail(err == EEXIST ? ERROR_FILE_EXISTS : statError(to, err), false);
    }
    bool ok = copyContent(in, out, fromStat);
    ::close(in);
    // Some file systems report a failed write only at close. An earlier error is kept rather than
    // replaced.
    if (::close(out) != 0 && ok) ok = fail(ERROR_WRITE_FAULT, false);
    if (!ok) {
        // The caller gets the error of the copy, whatever happens while the incomplete target is
        // removed.
        DWORD err = GetLastError();
        ::unlink(to.c_str());
        kestrix::win32::setLastErrorInternal(err);
    }
    return ok;
}

}  // namespace

extern "C" {

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
    std::string path;
    if (!widePath(lpFileName, path)) return INVALID_HANDLE_VALUE;
    return createFile(path, dwDesiredAccess, dwShareMode, dwCreationDisposition, dwFlagsAndAttributes);
}

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE) {
    // The narrow name goes on byte for byte, whereas CreateFileW converts from UTF-16 first.
    if (!lpFileName) return fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    return createFile(lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition,
                      dwFlagsAndAttributes);
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead,
                     LPDWORD lpNumberOfBytesRead, LPOVERLAPPED lpOverlapped) {
    // Cleared first, so the failures below that come before any reading report 0 bytes.
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    auto file = lookup(hFile);
    if (!file) return fail(ERROR_INVALID_HANDLE, FALSE);
    // Overlapped calls are refused. A null buffer is accepted only for a length of zero.
    if (lpOverlapped || (!lpBuffer && nNumberOfBytesToRead)) return fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!file->canRead) return fail(ERROR_ACCESS_DENIED, FALSE);
    // Placed after the checks, so calls with a bad handle or without read access don't use up a
    // fault.
    if (takeFault(failReadCount)) return fail(ERROR_READ_FAULT, FALSE);
    DWORD done = 0;
    auto* out = static_cast<char*>(lpBuffer);
    // Reads until the buffer is full or the file ends, so a successful short count means end of
    // file; at the end the call succeeds with 0 bytes.
    while (done < nNumberOfBytesToRead) {
        ssize_t got = ::read(file->fd, out + done, nNumberOfBytesToRead - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
            return fail(ERROR_READ_FAULT, FALSE);
        }
        if (got == 0) break;
        done += static_cast<DWORD>(got);
    }
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = done;
    kestrix::win32::setLastErrorInternal(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    auto file = lookup(hFile);
    if (!file) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (lpOverlapped || (!lpBuffer && nNumberOfBytesToWrite)) return fail(ERROR_INVALID_PARAMETER, FALSE);
    if (!file->canWrite) return fail(ERROR_ACCESS_DENIED, FALSE);
    DWORD allowed = nNumberOfBytesToWrite;
    {
        // The share of the allowance is taken under the lock before writing, so threads can't
        // spend the same bytes twice. With 10 left, a write of 16 gets 10 and leaves 0; those 10
        // are written and the call then fails with ERROR_DISK_FULL.
        std::lock_guard<std::mutex> lock(tableMutex);
        if (writeAllowance >= 0) {
            if (static_cast<int64_t>(allowed) > writeAllowance) allowed = static_cast<DWORD>(writeAllowance);
            writeAllowance -= allowed;
        }
    }
    DWORD done = 0;
    const auto* in = static_cast<const char*>(lpBuffer);
    while (done < allowed) {
        ssize_t put = ::write(file->fd, in + done, allowed - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            // Bytes written before the error are reported even though the call fails.
            if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
            return fail(errorFromErrno(err) == ERROR_DISK_FULL ? ERROR_DISK_FULL : ERROR_WRITE_FAULT, FALSE);
        }
        done += static_cast<DWORD>(put);
    }
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = done;
    // Reached with a shortfall only when the allowance cut the request, since the loop otherwise
    // writes everything or returns.
    if (done < nNumberOfBytesToWrite) return fail(ERROR_DISK_FULL, FALSE);
    kestrix::win32::setLastErrorInternal(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove,
                             PLARGE_INTEGER lpNewFilePointer, DWORD dwMoveMethod) {
    auto file = lookup(hFile);
    if (!file) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (takeFault(failSeekCount)) return fail(ERROR_INVALID_PARAMETER, FALSE);
    int whence;
    switch (dwMoveMethod) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: return fail(ERROR_INVALID_PARAMETER, FALSE);
    }
    // The target is worked out as an absolute position and checked before the descriptor moves, so
    // a rejected seek leaves the position unchanged.
    off_t base = 0;
    if (whence != SEEK_SET) {
        if (whence == SEEK_CUR) {
            base = ::lseek(file->fd, 0, SEEK_CUR);
        } else {
            struct stat st;
            base = ::fstat(file->fd, &st) == 0 ? st.st_size : -1;
        }
        if (base < 0) return fail(errorFromErrno(errno), FALSE);
    }
    const int64_t distance = liDistanceToMove.QuadPart;
    int64_t target;
    // Catches sums beyond 64 bits, such as position 100 plus the largest distance.
    if (__builtin_add_overflow(static_cast<int64_t>(base), distance, &target))
        return fail(ERROR_INVALID_PARAMETER, FALSE);
    // With a size of 10, FILE_END and -20 give -10 and fail here. A target past the end is
    // allowed.
    if (target < 0) return fail(ERROR_NEGATIVE_SEEK, FALSE);
    if (::lseek(file->fd, static_cast<off_t>(target), SEEK_SET) < 0) return fail(errorFromErrno(errno), FALSE);
    if (lpNewFilePointer) lpNewFilePointer->QuadPart = target;
    kestrix::win32::setLastErrorInternal(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize) {
    auto file = lookup(hFile);
    if (!file) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!lpFileSize) return fail(ERROR_INVALID_PARAMETER, FALSE);
    struct stat st;
    if (::fstat(file->fd, &st) != 0) return fail(errorFromErrno(errno), FALSE);
    // Success leaves the last error as it was, unlike in ReadFile and WriteFile.
    lpFileSize->QuadPart = st.st_size;
    return TRUE;
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
    auto file = lookup(hFile);
    if (!file) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!file->canWrite) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (takeFault(failFlushCount)) return fail(ERROR_WRITE_FAULT, FALSE);
    // EINVAL and EROFS mean that the descriptor doesn't support syncing, so there is nothing to
    // flush and the call succeeds.
    if (::fsync(file->fd) != 0 && errno != EINVAL && errno != EROFS) return fail(ERROR_WRITE_FAULT, FALSE);
    return TRUE;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
    std::shared_ptr<OpenFile> file;
    {
        std::lock_guard<std::mutex> lock(tableMutex);
        auto it = table.find(reinterpret_cast<uintptr_t>(hObject));
        if (it == table.end()) return fail(ERROR_INVALID_HANDLE, FALSE);
        // The handle stays in the table after this fault: it is still usable, still counts as open
        // and can be closed by a later call. Unknown handles don't use up a fault.
        if (failCloseCount > 0) {
            --failCloseCount;
            return fail(ERROR_GEN_FAILURE, FALSE);
        }
        // Moved into a variable outside the locked block, so the close() it may trigger runs after
        // the lock is released.
        file = std::move(it->second);
        table.erase(it);
    }
    // The descriptor closes with the last reference (an operation still running
    // on another thread keeps it until it returns).
    return TRUE;
}

BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
    std::string from, to;
    if (!widePath(lpExistingFileName, from) || !widePath(lpNewFileName, to)) return FALSE;
    // Held for the whole copy, so no handle can be opened on either file meanwhile; other calls
    // that need the table wait as well.
    std::lock_guard<std::mutex> lock(tableMutex);
    struct stat fromStat, toStat;
    if (::stat(from.c_str(), &fromStat) != 0) return fail(statError(from, errno), FALSE);
    if (S_ISDIR(fromStat.st_mode)) return fail(ERROR_ACCESS_DENIED, FALSE);
    // Treats the copy as a reader that shares only reading, so an open handle with write access
    // blocks it even if that handle shares everything.
    if (!sharingAllows({fromStat.st_dev, fromStat.st_ino}, true, false, FILE_SHARE_READ))
        return fail(ERROR_SHARING_VIOLATION, FALSE);
    if (::stat(to.c_str(), &toStat) == 0) {
        if (bFailIfExists) return fail(ERROR_FILE_EXISTS, FALSE);
        if (S_ISDIR(toStat.st_mode)) return fail(ERROR_ACCESS_DENIED, FALSE);
        // Copying a file onto itself would truncate it first.
        if (toStat.st_dev == fromStat.st_dev && toStat.st_ino == fromStat.st_ino)
            return fail(ERROR_SHARING_VIOLATION, FALSE);
        // Treats the target as opened for writing with no sharing, so a handle that reads or
        // writes it blocks the copy.
        if (!sharingAllows({toStat.st_dev, toStat.st_ino}, false, true, 0))
            return fail(ERROR_SHARING_VIOLATION, FALSE);
    }
    if (!copyFile(from, to, fromStat, bFailIfExists != 0)) return FALSE;
    kestrix::win32::setLastErrorInternal(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
    std::string from, to;
    if (!widePath(lpExistingFileName, from) || !widePath(lpNewFileName, to)) return FALSE;
    std::lock_guard<std::mutex> lock(tableMutex);
    struct stat fromStat, toStat;
    // lstat looks at a symbolic link itself, so the link is moved and not its target. In the next
    // check even a dangling link counts as a taken name.
    if (::lstat(from.c_str(), &fromStat) != 0) return fail(statError(from, errno), FALSE);
    if (::lstat(to.c_str(), &toStat) == 0) return fail(ERROR_ALREADY_EXISTS, FALSE);
    if (!deleteAllowed({fromStat.st_dev, fromStat.st_ino})) return fail(ERROR_SHARING_VIOLATION, FALSE);
    // RENAME_NOREPLACE also catches a target that another process created after the check above.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        int err = errno;
        if (err == EINVAL || err == ENOSYS) {
            // A file system without no-replace renames; the name was checked above.
            if (::rename(from.c_str(), to.c_str()) == 0) err = 0;
            else err = errno;
        }
        // A rename can't cross file systems, so a regular file is copied and the source then
        // removed; directories and links are refused.
        if (err == EXDEV) {
            if (!S_ISREG(fromStat.st_mode)) return fail(ERROR_NOT_SAME_DEVICE, FALSE);
            if (!copyFile(from, to, fromStat, true)) return FALSE;
            if (::unlink(from.c_str()) != 0) {
                // If the source can't be removed, the new copy goes instead, so a failed move
                // doesn't leave two files. The first error is saved because the second unlink may
                // change errno.
                int unlinkErr = errno;
                ::unlink(to.c_str());
                return fail(errorFromErrno(unlinkErr), FALSE);
            }
            err = 0;
        }
        if (err == EEXIST) return fail(ERROR_ALREADY_EXISTS, FALSE);
        if (err != 0) return fail(statError(to, err), FALSE);
    }
    // Handles open on the file remain valid; their stored path is updated for
    // KestrixFiles_OpenHandlePath.
    for (auto& entry : table) {
        if (entry.second->dev == fromStat.st_dev && entry.second->ino == fromStat.st_ino)
            entry.second->path = to;
    }
    kestrix::win32::setLastErrorInternal(ERROR_SUCCESS);
    return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
    std::string path;
    if (!widePath(lpFileName, path)) return FALSE;
    std::lock_guard<std::mutex> lock(tableMutex);
    struct stat st;
    // As in MoveFileW, a symbolic link is examined and removed itself.
    if (::lstat(path.c_str(), &st) != 0) return fail(statError(path, errno), FALSE);
    if (S_ISDIR(st.st_mode)) return fail(ERROR_ACCESS_DENIED, FALSE);
    if (!deleteAllowed({st.st_dev, st.st_ino})) return fail(ERROR_SHARING_VIOLATION, FALSE);
    // The name goes at once, while handles that share deletion keep access to the content until
    // they close.
    if (::unlink(path.c_str()) != 0) return fail(statError(path, errno), FALSE);
    kestrix::win32::setLastErrorInternal(ERROR_SUCCESS);
    return TRUE;
}

void KestrixFaults_FailCloseHandle(int count) {
    std::lock_guard<std::mutex> lock(tableMutex);
    // Replaces the previous count instead of adding to it; zero or less switches the fault off.
    // The other counters work the same way.
    failCloseCount = std::max(count, 0);
}

void KestrixFaults_LimitWrites(int64_t bytes) {
    std::lock_guard<std::mutex> lock(tableMutex);
    // A limit of 0 makes the next write of one byte or more fail with ERROR_DISK_FULL; a negative
    // value lifts the limit.
    writeAllowance = bytes < 0 ? -1 : bytes;
}

void KestrixFaults_FailReadFile(int count) {
    std::lock_guard<std::mutex> lock(tableMutex);
    failReadCount = std::max(count, 0);
}

void KestrixFaults_FailCreateFile(int count) {
    std::lock_guard<std::mutex> lock(tableMutex);
    failCreateCount = std::max(count, 0);
}

void KestrixFaults_FailFlush(int count) {
    std::lock_guard<std::mutex> lock(tableMutex);
    failFlushCount = std::max(count, 0);
}

void KestrixFaults_FailSeek(int count) {
    std::lock_guard<std::mutex> lock(tableMutex);
    failSeekCount = std::max(count, 0);
}

void KestrixFaults_Reset(void) {
    std::lock_guard<std::mutex> lock(tableMutex);
    // Clears only the faults; open handles are left alone.
    failCloseCount = failReadCount = failCreateCount = failFlushCount = failSeekCount = 0;
    writeAllowance = -1;
}

int KestrixFiles_OpenHandleCount(void) {
    std::lock_guard<std::mutex> lock(tableMutex);
    return static_cast<int>(table.size());
}

int KestrixFiles_OpenHandlePath(int index, char* buffer, size_t bufferSize) {
    std::lock_guard<std::mutex> lock(tableMutex);
    if (index < 0 || static_cast<size_t>(index) >= table.size()) return -1;
    // The map is sorted by handle value, and values grow, so index 0 is the oldest open handle.
    // Closing one shifts the indexes after it.
    auto it = table.begin();
    std::advance(it, index);
    const std::string& path = it->second->path;
    if (buffer && bufferSize) {
        // Leaves room for the terminator: a path of 12 bytes in a buffer of 8 gives 7 bytes and
        // '\0'.
        size_t n = std::min(path.size(), bufferSize - 1);
        std::memcpy(buffer, path.data(), n);
        buffer[n] = '\0';
    }
    // The full length without the terminator, even when the text was cut, so a call with a null
    // buffer tells the size needed.
    return static_cast<int>(path.size());
}

}
