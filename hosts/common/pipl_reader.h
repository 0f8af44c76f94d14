// Reading a plug-in property list (sdk/pica/pipl.h) from resource bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrix::host {

struct PiPLProperty {
    int32_t vendor = 0;
    int32_t key = 0;
    int32_t id = 0;
    std::vector<uint8_t> data;  // without padding

    // The data as a 32-bit little-endian number (0 when shorter).
    int32_t number(size_t offset = 0) const;
    // The data as a Pascal string, or as a C string (up to the first zero).
    std::string pascalString() const;
    std::string cString() const;
};

struct PiPL {
    int32_t version = 0;
    std::vector<PiPLProperty> properties;

    // The first property with this key (any vendor), or null.
    const PiPLProperty* find(int32_t key) const;
    // The entry point named by the 64-bit Windows code property, or empty.
    std::string entryPointName() const;
};

// Nothing when the bytes are not a well-formed list: a count or a length that
// runs past the end, a negative length, a version other than 0. `error` says why.
std::optional<PiPL> readPiPL(const uint8_t* data, size_t size, std::string* error = nullptr);

// The four characters of a code, for messages and reports ('kind' -> "kind").
std::string fourCCText(int32_t code);

}  // namespace kestrix::host
