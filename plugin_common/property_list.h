// Builds a plug-in property list (PiPL, sdk/pica/pipl.h) as resource bytes:
// properties in the order added, each padded to a multiple of four bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrix::plugin {

class PropertyListBuilder {
public:
    explicit PropertyListBuilder(int32_t vendor);

    void add(int32_t key, const void* data, size_t length);
    void addInt32(int32_t key, int32_t value);
    void addPascalString(int32_t key, const char* text);  // at most 255 characters
    void addCString(int32_t key, const char* text);       // with its terminator

    // The list header with the property count, then the properties.
    std::vector<uint8_t> finish() const;

private:
    int32_t vendor_;
    std::vector<uint8_t> bytes_;  // room for the list header, then the properties
    int32_t count_ = 0;
};

}  // namespace kestrix::plugin
