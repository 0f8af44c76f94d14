/*
 * Keeps the table of output files and carries out open, write, seek and close on them through
 * Windows file handles. add() only registers a path; open() must succeed before write, seek or
 * close are accepted. The usage counts stay after a file is closed, so the host can judge
 * afterwards what the plug-in did. Handles still open are closed by closeLeftOpen() or the
 * destructor.
 */
#include "hosts/premiere/export_files.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "hosts/common/utf16_text.h"

namespace kestrix::host::premiere {

std::string numberedPath(const std::string& pattern, int64_t number) {
    // Only the last run of '#' counts. For "out_####.png" and 7, last is 7 and first becomes 4, so
    // the width is 4 and the result is "out_0007.png".
    const size_t last = pattern.rfind('#');
    if (last == std::string::npos) return pattern;
    size_t first = last;
    while (first > 0 && pattern[first - 1] == '#') --first;
    std::string digits = std::to_string(number < 0 ? -number : number);
    const size_t width = last - first + 1;
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    // The sign goes on after the padding, so -5 in "###" becomes "-005", one character longer than
    // the run.
    if (number < 0) digits.insert(0, 1, '-');
    return pattern.substr(0, first) + digits + pattern.substr(last + 1);
}

ExportFiles::~ExportFiles() {
    for (auto& entry : files_)
        if (entry.second.use.open) CloseHandle(entry.second.handle);
}

// Entries are not erased, so an object number and the pointer from use() stay valid as long as
// this ExportFiles lives.
csSDK_FileObject ExportFiles::add(const std::string& path) {
    File f;
    f.use.path = path;
    f.path16 = toUtf16(path);
    const csSDK_FileObject object = next_++;
    files_[object] = std::move(f);
    return object;
}

ExportFiles::File* ExportFiles::find(csSDK_FileObject object) {
    auto it = files_.find(object);
    return it == files_.end() ? nullptr : &it->second;
}

const ExportFileUse* ExportFiles::use(csSDK_FileObject object) const {
    auto it = files_.find(object);
    return it == files_.end() ? nullptr : &it->second.use;
}

bool ExportFiles::closeLeftOpen(csSDK_FileObject object) {
    File* f = find(object);
    if (!f || !f->use.open) return false;
    CloseHandle(f->handle);
    // closes is left alone, so it counts only the closes made through close().
    f->use.open = false;
    f->handle = INVALID_HANDLE_VALUE;
    return true;
}

prSuiteError ExportFiles::open(csSDK_FileObject object) {
    File* f = find(object);
    if (!f || f->path16.empty()) return suiteError_InvalidParms;
    // Opening again would overwrite the stored handle and leak the first one.
    if (f->use.open) return suiteError_Fail;
    if (failOpen) return suiteError_FileError;
    // CREATE_ALWAYS empties an existing file, so reopening after a close starts over. The share
    // mode 0 keeps others from opening it meanwhile.
    f->handle = CreateFileW(f->path16.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
    if (f->handle == INVALID_HANDLE_VALUE) return suiteError_FileError;
    f->use.open = true;
    ++f->use.opens;
    return suiteError_NoError;
}

prSuiteError ExportFiles::write(csSDK_FileObject object, const void* data, csSDK_int32 size) {
    File* f = find(object);
    if (!f || !f->use.open || size < 0 || (!data && size > 0)) return suiteError_InvalidParms;
    DWORD written = 0;
    // WriteFile can succeed with fewer bytes than asked, so a short write is an error too. The
    // bytes that did get out are still counted.
    if (size > 0 && (!WriteFile(f->handle, data, DWORD(size), &written, nullptr) || written != DWORD(size))) {
        f->use.bytesWritten += written;
        return suiteError_FileError;
    }
    f->use.bytesWritten += size;
    return suiteError_NoError;
}

prSuiteError ExportFiles::seek(csSDK_FileObject object, prInt64 position, prInt64* newPosition, PrFileSeekMode mode) {
    File* f = find(object);
    if (!f || !f->use.open || !newPosition) return suiteError_InvalidParms;
    DWORD method = FILE_BEGIN;
    switch (mode) {
    case fileSeekMode_Begin: method = FILE_BEGIN; break;
    case fileSeekMode_Current: method = FILE_CURRENT; break;
    case fileSeekMode_End: method = FILE_END; break;
    default: return suiteError_InvalidParms;
    }
    LARGE_INTEGER distance, now;
    distance.QuadPart = position;
    now.QuadPart = 0;
    if (!SetFilePointerEx(f->handle, distance, &now, method)) return suiteError_FileError;
    *newPosition = now.QuadPart;
    return suiteError_NoError;
}

prSuiteError ExportFiles::close(csSDK_FileObject object) {
    File* f = find(object);
    if (!f || !f->use.open) return suiteError_InvalidParms;
    // After a failed CloseHandle the entry stays marked open, so closeLeftOpen() tries again.
    if (!CloseHandle(f->handle)) return suiteError_FileError;
    f->use.open = false;
    f->handle = INVALID_HANDLE_VALUE;
    ++f->use.closes;
    return suiteError_NoError;
}

prSuiteError ExportFiles::platformPath(csSDK_FileObject object, csSDK_int32* length, prUTF16Char* path) {
    File* f = find(object);
    if (!f || !length) return suiteError_InvalidParms;
    if (f->path16.size() > size_t(std::numeric_limits<csSDK_int32>::max())) return suiteError_Fail;
    const auto units = static_cast<csSDK_int32>(f->path16.size());
    // Meant for two calls: a null path asks for the length in UTF-16 units, without a terminator;
    // the second call passes the buffer and its capacity in *length.
    if (!path) {
        *length = units;
        return suiteError_NoError;
    }
    if (*length < 0) return suiteError_InvalidParms;
    // Copies no more than the caller's capacity and adds no terminator.
    const size_t n = std::min(size_t(*length), f->path16.size());
    std::memcpy(path, f->path16.data(), n * sizeof(prUTF16Char));
    return suiteError_NoError;
}

}  // namespace kestrix::host::premiere
