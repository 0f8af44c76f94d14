// A readable account of every header field, one line per field, for the
// document's description metadata. Lines end with the character reference
// "&#xA;" so that the text can sit inside XML element content; text taken
// from the file is written as UTF-8 (dpx/text_utf8.h) and escaped.
#pragma once

#include <string>

#include "dpx/header_record.h"

namespace kestrix {

// Appends the description of `header` (machine order, as loaded) to `out`.
void appendFileDescription(const dpx::HeaderRecord& header, std::string& out);

// Appends `text` with "&", "<" and ">" written as "&amp;", "&lt;" and "&gt;".
void appendEscaped(const char* text, size_t length, std::string& out);

}  // namespace kestrix
