#include "hoststreams/kestrix_instream.h"

#include "hoststreams/chunked_io.h"

namespace {

DWORD moveMethodOf(int origin) {
    switch (origin) {
    case FromStart: return FILE_BEGIN;
    case FromEnd: return FILE_END;
    default: return FILE_CURRENT;
    }
}

}  // namespace

Kestrix_InStream::Kestrix_InStream() : isOpen(false), handle(INVALID_HANDLE_VALUE), hostMode_(false) {}

Kestrix_InStream::Kestrix_InStream(HANDLE hostHandle)
    : isOpen(hostHandle != INVALID_HANDLE_VALUE && hostHandle != nullptr),
      handle(hostHandle),
      hostMode_(true) {
    // The lent handle may have been read before, so its position is not assumed to be the start.
    Kestrix_InStream::seek(0, FromStart);
}

Kestrix_InStream::~Kestrix_InStream() { closeHandle(); }

bool Kestrix_InStream::closeEarlierHandle() {
    // A handle from an earlier open is closed rather than lost; while it will
    // not close, the stream stays on it and opens nothing new.
    closeHandle();
    return !isOpen;
}

bool Kestrix_InStream::adoptHandle(HANDLE opened) {
    handle = opened;
    if (opened == INVALID_HANDLE_VALUE) return false;
    isOpen = true;
    return true;
}

bool Kestrix_InStream::open(const char* path) {
    if (hostMode_) {
        Kestrix_InStream::rewind();
        return true;
    }
    if (!closeEarlierHandle()) return false;
    return adoptHandle(
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool Kestrix_InStream::open(const char16_t* path) {
    if (hostMode_) {
        Kestrix_InStream::rewind();
        return true;
    }
    if (!closeEarlierHandle()) return false;
    return adoptHandle(
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

void Kestrix_InStream::closeHandle() {
    if (hostMode_ || !isOpen) return;
    // isOpen is cleared only once the system confirms the close.
    if (CloseHandle(handle)) isOpen = false;
}

void Kestrix_InStream::close() { closeHandle(); }

void Kestrix_InStream::rewind() { seek(0, FromStart); }

size_t Kestrix_InStream::read(void* buffer, size_t bytes) {
    auto* out = static_cast<char*>(buffer);
    // A failed ReadFile counts as 0 bytes and ends the loop, so the caller sees errors and end of
    // file alike as a short total. A request for 0x80000000 bytes is split into 0x7FFFF000 and
    // 0x1000.
    return kestrix::hoststreams::transferInPieces(bytes, [&](size_t offset, size_t count) -> size_t {
        DWORD got = 0;
        ReadFile(handle, out + offset, static_cast<DWORD>(count), &got, nullptr);
        return got;
    });
}

size_t Kestrix_InStream::readRaw(void* buffer, size_t bytes) { return read(buffer, bytes); }

bool Kestrix_InStream::endOfFile() {
    LARGE_INTEGER zero, position, size;
    zero.QuadPart = 0;
    // If the position or the size cannot be had, the answer is true, which stops a caller that
    // loops until the end.
    if (!SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) return true;
    if (!GetFileSizeEx(handle, &size)) return true;
    return position.QuadPart >= size.QuadPart;
}

bool Kestrix_InStream::seek(int32_t offset, SeekOrigin origin) {
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle, distance, nullptr, moveMethodOf(static_cast<int>(origin))) != FALSE;
}
