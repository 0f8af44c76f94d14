// Words of the kestrix-dpx command line that several subcommands read: file
// name endings and the --type names of sample types.
#pragma once

#include <optional>
#include <string>

#include "dpx/sample_type.h"

namespace kestrix::dpx_cli {

inline bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// uint8, uint16, uint32, float32 or float64; nothing for any other name.
inline std::optional<dpx::SampleType> sampleTypeNamed(const std::string& name) {
    if (name == "uint8") return dpx::SampleType::UInt8;
    if (name == "uint16") return dpx::SampleType::UInt16;
    if (name == "uint32") return dpx::SampleType::UInt32;
    if (name == "float32") return dpx::SampleType::Float32;
    if (name == "float64") return dpx::SampleType::Float64;
    return std::nullopt;
}

}  // namespace kestrix::dpx_cli
