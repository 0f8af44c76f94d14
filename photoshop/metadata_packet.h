// The XMP packet that carries the file description into a document: the
// description as the Dublin Core description, and the document's format.
#pragma once

#include <string>

#include "dpx/header_record.h"

namespace kestrix {

// Media type declared for DPX documents.
constexpr char kDpxMediaType[] = "image/x-dpx";

// The whole packet for `header`, well-formed UTF-8 XML whatever the header
// holds. Its bytes are handed to the host as they are: no terminating zero.
std::string buildMetadataPacket(const dpx::HeaderRecord& header);

}  // namespace kestrix
