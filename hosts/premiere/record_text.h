// Text in the plug-in interface's records and calls: zero-terminated within a fixed
// number of units, narrow or UTF-16.
#pragma once

#include <cstddef>
#include <string>

#include "sdk/premiere/pr_types.h"

namespace kestrix::host::premiere {

// The text before the first zero among the first `capacity` units; false (and the
// units read so far) when there is no zero there or `text` is null.
bool terminatedText(const char* text, size_t capacity, std::string& out);
// The same for UTF-16, as UTF-8.
bool terminatedText(const prUTF16Char* text, size_t capacity, std::string& out);

// UTF-8 into a UTF-16 array of `capacity` units, zero-terminated; false when it
// does not fit (nothing written then).
bool copyText(const std::string& utf8, prUTF16Char* out, size_t capacity);

}  // namespace kestrix::host::premiere
