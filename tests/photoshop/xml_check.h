// XMP packets read back with a real XML parser (libxml2).
#pragma once

#include <string>

namespace kestrix::test {

struct ParsedXmp {
    bool wellFormed = false;
    std::string error;        // the parser's message when not well-formed
    std::string description;  // text of the first rdf:li, as the parser reads it
};

ParsedXmp parseXmp(const std::string& packet);

}  // namespace kestrix::test
