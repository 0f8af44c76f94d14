// The output files behind the Export File Suite: one file object per exported frame,
// bound to a path on disk and written through the operating system's file handles
// (so the stand-in's handle counting and disk faults apply).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "sdk/premiere/export_file_suite.h"
#include "sdk/win32/windows.h"

namespace kestrix::host::premiere {

// `pattern` with its last run of '#' replaced by `number`, zero-padded to the run's
// length (longer numbers are written in full); `pattern` itself when it has no '#'.
std::string numberedPath(const std::string& pattern, int64_t number);

struct ExportFileUse {
    std::string path;
    int opens = 0;
    int closes = 0;
    int64_t bytesWritten = 0;
    bool open = false;
};

class ExportFiles {
public:
    ExportFiles() = default;
    ~ExportFiles();  // closes what is left open
    ExportFiles(const ExportFiles&) = delete;
    ExportFiles& operator=(const ExportFiles&) = delete;

    // A new file object for `path`, not yet opened.
    csSDK_FileObject add(const std::string& path);
    // Null when `object` is unknown.
    const ExportFileUse* use(csSDK_FileObject object) const;
    // Closes the object's handle if the plug-in left it open; true when it did.
    bool closeLeftOpen(csSDK_FileObject object);

    bool failOpen = false;  // fault switch: Open fails

    prSuiteError open(csSDK_FileObject object);
    prSuiteError write(csSDK_FileObject object, const void* data, csSDK_int32 size);
    prSuiteError seek(csSDK_FileObject object, prInt64 position, prInt64* newPosition, PrFileSeekMode mode);
    prSuiteError close(csSDK_FileObject object);
    prSuiteError platformPath(csSDK_FileObject object, csSDK_int32* length, prUTF16Char* path);

private:
    struct File {
        ExportFileUse use;
        std::u16string path16;
        HANDLE handle = INVALID_HANDLE_VALUE;
    };
    File* find(csSDK_FileObject object);

    std::map<csSDK_FileObject, File> files_;
    csSDK_FileObject next_ = 1;
};

}  // namespace kestrix::host::premiere
