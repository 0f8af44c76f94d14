/*
 * Converts text by calling the system converter twice, first to learn the length and then to fill
 * a string of exactly that size.
 */
#include "hosts/common/utf16_text.h"

#include "sdk/win32/win32_text.h"

namespace kestrix::host {

std::u16string toUtf16(const std::string& utf8) {
    if (utf8.empty()) return {};
    // The converter takes its length as an int.
    if (utf8.size() > 0x7FFFFFFF) return {};
    const int size = static_cast<int>(utf8.size());
    // With an explicit length, no terminator is counted and embedded zeros are kept. Malformed
    // bytes make the strict flag return 0.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, out.data(), n);
    return out;
}

std::string toUtf8(const std::u16string& utf16) {
    if (utf16.empty()) return {};
    if (utf16.size() > 0x7FFFFFFF) return {};
    const int size = static_cast<int>(utf16.size());
    // Counts bytes, not characters: the single unit U+20AC needs 3. An unpaired surrogate gives 0.
    const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace kestrix::host
