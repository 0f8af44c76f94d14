#include "hoststreams/kestrix_outstream.h"

#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "hoststreams/chunked_io.h"
#include "hoststreams/low_byte_text.h"

namespace {

// Origins 1 and 2 as given; any other value seeks from the start.
int originOf(SeekOrigin origin) {
    int value = static_cast<int>(origin);
    return (value == FromCurrent || value == FromEnd) ? value : FromStart;
}

DWORD moveMethodOf(int origin) {
    return origin == FromEnd ? FILE_END : origin == FromCurrent ? FILE_CURRENT : FILE_BEGIN;
}

HANDLE createForWriting(const char* path) {
    // Share mode 0 keeps others from opening the file while it is written, and CREATE_ALWAYS
    // empties a file that already exists.
    return CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE createForWriting(const char16_t* path) {
    return CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The export file's path from the suite, reduced to low bytes; empty when the
// suite cannot give it or its buffer cannot be allocated.
std::string platformPathOf(const PrSDKExportFileSuite* suite, csSDK_FileObject file) {
    if (!suite->GetPlatformPath) return {};
    csSDK_int32 length = 0;
    // The first call passes no buffer and asks just for the length; the second one below fetches
    // the text.
    if (suite->GetPlatformPath(file, &length, nullptr) != suiteError_NoError) return {};
    if (length < 0 || length == std::numeric_limits<csSDK_int32>::max()) return {};
    try {
        std::vector<prUTF16Char> buffer(static_cast<size_t>(length) + 1, 0);
        // The suite gets a copy because it may write through the pointer, and `length` is still
        // needed to place the terminator.
        csSDK_int32 capacity = length;
        if (suite->GetPlatformPath(file, &capacity, buffer.data()) != suiteError_NoError) return {};
        // lowByteText runs until it meets a zero, so one is forced into the extra last unit: for a
        // length of 5 the buffer has 6 units and index 5 is cleared.
        buffer[static_cast<size_t>(length)] = 0;
        return kestrix::hoststreams::lowByteText(buffer.data());
    } catch (const std::bad_alloc&) {
        // The name is optional. Letting the exception out of the constructor would skip the
        // destructor and leave the file object open.
        return {};
    }
}

}  // namespace

Kestrix_OutStream::Kestrix_OutStream()
    : isOpen(false), handle(INVALID_HANDLE_VALUE), hostMode_(false), fileSuite_(nullptr), fileObject_(0) {}

Kestrix_OutStream::Kestrix_OutStream(const PrSDKExportFileSuite* fileSuite, csSDK_FileObject fileObject)
    : isOpen(false), handle(INVALID_HANDLE_VALUE), hostMode_(true), fileSuite_(fileSuite), fileObject_(fileObject) {
    if (!fileSuite_ || !fileSuite_->Open) throw std::runtime_error("the export file suite is missing");
    if (fileSuite_->Open(fileObject_) != suiteError_NoError)
        throw std::runtime_error("the export file cannot be opened");
    // Set only after the suite's Open succeeded, so the destructor closes exactly what was opened.
    isOpen = true;
    path = platformPathOf(fileSuite_, fileObject_);
}

Kestrix_OutStream::~Kestrix_OutStream() { closeFile(); }

bool Kestrix_OutStream::open(const char* newPath) {
    if (hostMode_) return rewindHostFile();
    if (!closeEarlierFile()) return false;
    handle = createForWriting(newPath);
    if (handle != INVALID_HANDLE_VALUE) {
        isOpen = true;
        path = newPath;
    }
    return isOpen;
}

bool Kestrix_OutStream::open(const char16_t* newPath) {
    if (hostMode_) return rewindHostFile();
    if (!closeEarlierFile()) return false;
    handle = createForWriting(newPath);
    if (handle != INVALID_HANDLE_VALUE) {
        isOpen = true;
        path = kestrix::hoststreams::lowByteText(newPath);
    }
    return isOpen;
}

void Kestrix_OutStream::closeFile() {
    if (!isOpen) return;
    if (hostMode_) {
        // Without a Close entry, or when it reports an error, isOpen stays true and a later close
        // tries again.
        if (fileSuite_->Close && fileSuite_->Close(fileObject_) == suiteError_NoError) isOpen = false;
    } else if (CloseHandle(handle)) {
        isOpen = false;
    }
}

bool Kestrix_OutStream::rewindHostFile() {
    if (isOpen) Kestrix_OutStream::seek(0, FromStart);
    return isOpen;
}

bool Kestrix_OutStream::closeEarlierFile() {
    // A file from an earlier open is closed rather than lost; while it will not
    // close, the stream stays on it and creates nothing new.
    closeFile();
    return !isOpen;
}

void Kestrix_OutStream::close() { closeFile(); }

size_t Kestrix_OutStream::write(const void* data, size_t bytes) {
    const auto* in = static_cast<const char*>(data);
    if (hostMode_) {
        if (!fileSuite_->Write) return 0;
        return kestrix::hoststreams::transferInPieces(bytes, [&](size_t offset, size_t count) -> size_t {
            // The suite reports success or failure but no count, so a piece counts in full or as
            // 0, and a 0 ends the loop. The pieces stay below 2^31 bytes, so the cast to a 32-bit
            // count keeps the value.
            prSuiteError err = fileSuite_->Write(fileObject_, const_cast<char*>(in + offset),
                                                 static_cast<csSDK_int32>(count));
            return err == suiteError_NoError ? count : 0;
        });
    }
    return kestrix::hoststreams::transferInPieces(bytes, [&](size_t offset, size_t count) -> size_t {
        DWORD written = 0;
        WriteFile(handle, in + offset, static_cast<DWORD>(count), &written, nullptr);
        return written;
    });
}

bool Kestrix_OutStream::seek(int32_t offset, SeekOrigin origin) {
    if (hostMode_) {
        if (!fileSuite_->Seek) return false;
        prInt64 unused = 0;
        // The origin's number is passed on as the suite's seek mode, so the two enumerations have
        // to agree in value. The new position the suite returns is not used.
        return fileSuite_->Seek(fileObject_, static_cast<prInt64>(offset), &unused,
                                static_cast<PrFileSeekMode>(originOf(origin))) == suiteError_NoError;
    }
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle, distance, nullptr, moveMethodOf(originOf(origin))) != FALSE;
}

void Kestrix_OutStream::flush() {
    // Only a handle of the stream's own is flushed; in host mode the call does nothing.
    if (!hostMode_ && isOpen) FlushFileBuffers(handle);
}
