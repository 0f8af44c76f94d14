// The host layers' output stream.
//
// Path mode (constructed empty): creates the file by path on an operating-system
// handle that it owns and closes.
// Host mode: writes through the host's export file suite to a file object the host
// owns; never opens another file. Construction throws std::runtime_error when the
// suite is missing or cannot open the file object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dpx/stream.h"
#include "sdk/premiere/export_file_suite.h"
#include "sdk/win32/windows.h"

class Kestrix_OutStream : public OutStream {
public:
    Kestrix_OutStream();
    Kestrix_OutStream(const PrSDKExportFileSuite* fileSuite, csSDK_FileObject fileObject);
    ~Kestrix_OutStream() override;  // as close

    bool open(const char* path) override;
    void close() override;
    size_t write(const void* data, size_t bytes) override;
    bool seek(int32_t offset, SeekOrigin origin) override;
    void flush() override;
    // Path mode: a file from an earlier open is closed first; while it will not
    // close, open refuses (false) and the stream stays on it.
    virtual bool open(const char16_t* path);

    bool isOpen;
    std::string path;  // name of the opened file; UTF-16 names keep each unit's low byte
    HANDLE handle;     // INVALID_HANDLE_VALUE until a file is opened (path mode)

private:
    void closeFile();
    bool closeEarlierFile();  // false while an earlier file will not close
    bool rewindHostFile();    // host mode's open: the host's file is never reopened

    const bool hostMode_;
    const PrSDKExportFileSuite* fileSuite_;
    csSDK_FileObject fileObject_;
};
