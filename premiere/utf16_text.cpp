/*
 * Widens byte strings into the host's UTF-16 buffers, cutting what does not fit.
 */
#include "premiere/utf16_text.h"

namespace kestrix::premiere {

void copyUtf16(const std::string& text, prUTF16Char* out, size_t capacity) {
    if (!out || capacity == 0) return;
    size_t n = text.size();
    if (n > kMaxUtf16Units) n = kMaxUtf16Units;
    if (n > capacity - 1) n = capacity - 1;
    // The unsigned char cast prevents sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<prUTF16Char>(static_cast<unsigned char>(text[i]));
    out[n] = 0;
}

}  // namespace kestrix::premiere
