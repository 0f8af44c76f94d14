// The XMP packet that carries the file description into a document: the
// description as the Dublin Core description, and the document's format.
#pragma once

#include <string>

#include "dpx/header_record.h"

namespace kestrix {

// Media type declared for DPX documents.
constexpr char kDpxMediaType[] = "image/x-dpx";

// The whole packet for `header`. Its bytes are handed to the host as they
// are: no terminating zero, no conversion of the header's text bytes.
std::string buildMetadataPacket(const dpx::HeaderRecord& header);

}  // namespace kestrix
