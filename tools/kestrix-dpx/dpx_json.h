// A DPX header as one JSON object, every field under its own name.
#pragma once

#include <nlohmann/json.hpp>

#include "dpx/header_record.h"

namespace kestrix::dpx_cli {

// `header` in machine order. Text fields are bounded by their width;
// non-finite floats are null. Adds byteOrder, imageWidth, imageHeight,
// elementCount and the time code, user bits and film edge code texts.
nlohmann::ordered_json headerJson(const dpx::HeaderRecord& header);

// Dumps with invalid UTF-8 in text fields replaced rather than thrown on.
std::string dumpJson(const nlohmann::ordered_json& json);

}  // namespace kestrix::dpx_cli
