// The host layers' input stream on an operating-system file handle.
//
// Path mode (constructed empty): opened by path, owns its handle and closes it.
// Host mode (constructed on a handle): reads a handle its creator owns; never
// opens another file and never closes the handle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dpx/stream.h"
#include "sdk/win32/windows.h"

class Kestrix_InStream : public InStream {
public:
    Kestrix_InStream();
    // Host mode: keeps `hostHandle` and seeks to the start of the file.
    explicit Kestrix_InStream(HANDLE hostHandle);
    ~Kestrix_InStream() override;  // as close

    bool open(const char* path) override;
    void close() override;
    void rewind() override;
    size_t read(void* buffer, size_t bytes) override;
    size_t readRaw(void* buffer, size_t bytes) override;
    bool endOfFile() override;
    bool seek(int32_t offset, SeekOrigin origin) override;
    // Path mode: a handle from an earlier open is closed first; while it will
    // not close, open refuses (false) and the stream stays on it.
    virtual bool open(const char16_t* path);

    bool isOpen;
    HANDLE handle;  // INVALID_HANDLE_VALUE until a file is opened

private:
    bool closeEarlierHandle();  // false while an earlier handle will not close
    bool adoptHandle(HANDLE opened);
    void closeHandle();

    const bool hostMode_;
};
