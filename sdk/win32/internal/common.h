// Shared pieces of the stand-in's implementation.
#pragma once

#include <string>

#include "sdk/win32/win32_base.h"

namespace kestrix::win32 {

// UTF-16 (zero-terminated) to UTF-8. False on an unpaired surrogate.
bool utf16ToUtf8(const char16_t* text, std::string& out);
bool utf16ToUtf8(const char16_t* text, size_t units, std::string& out);
// UTF-8 to UTF-16. Malformed input, a sequence cut by `bytes` included, is
// false, or with `replaceInvalid` one U+FFFD per maximal ill-formed part.
bool utf8ToUtf16(const char* text, size_t bytes, std::u16string& out, bool replaceInvalid = false);

void setLastErrorInternal(DWORD error);

// Sets the thread's last error and returns `result`, for one-line failure returns.
template <typename T>
T fail(DWORD error, T result) {
    setLastErrorInternal(error);
    return result;
}
// The Win32 error for a POSIX errno.
DWORD errorFromErrno(int err);

}  // namespace kestrix::win32

struct KESTRIX_RESOURCE;
namespace kestrix::win32 {
// The resource entry, or null with the last error set.
const ::KESTRIX_RESOURCE* findResource(HMODULE module, LPCWSTR name, LPCWSTR type);
}  // namespace kestrix::win32
