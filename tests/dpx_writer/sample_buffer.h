// Caller buffers of any sample type built from plain values.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "dpx/header_record.h"
#include "dpx/sample_type.h"

namespace kestrix::test {

// Builds a caller's buffer from doubles: samplesOf sizes it for the sample type and putSample
// stores each value at its byte offset, in machine order. Values are cast without scaling or
// clamping, so they must already fit the type. typeName supplies the short tags for test names.
inline void putSample(uint8_t* p, dpx::SampleType type, double v) {
    switch (type) {
    case dpx::SampleType::UInt8: *p = static_cast<uint8_t>(v); break;
    // Copied with memcpy because p is a byte pointer with no promise of alignment.
    case dpx::SampleType::UInt16: { uint16_t s = static_cast<uint16_t>(v); std::memcpy(p, &s, 2); break; }
    case dpx::SampleType::UInt32: { uint32_t s = static_cast<uint32_t>(v); std::memcpy(p, &s, 4); break; }
    case dpx::SampleType::Float32: { float s = static_cast<float>(v); std::memcpy(p, &s, 4); break; }
    case dpx::SampleType::Float64: std::memcpy(p, &v, 8); break;
    }
}

inline std::vector<uint8_t> samplesOf(dpx::SampleType type, const std::vector<double>& values) {
    const size_t size = dpx::HeaderRecord::sampleTypeSize(type);
    std::vector<uint8_t> bytes(values.size() * size);
    for (size_t i = 0; i < values.size(); ++i) putSample(bytes.data() + i * size, type, values[i]);
    return bytes;
}

inline const char* typeName(dpx::SampleType type) {
    switch (type) {
    case dpx::SampleType::UInt8: return "u8";
    case dpx::SampleType::UInt16: return "u16";
    case dpx::SampleType::UInt32: return "u32";
    case dpx::SampleType::Float32: return "f32";
    // Float64 lands here, and so would a value outside the enum.
    default: return "f64";
    }
}

}  // namespace kestrix::test
