// Sample type of a caller's image buffer, shared by reader and writer.
#pragma once

#include <cstdint>

namespace dpx {

enum class SampleType : int {
    UInt8 = 0,    // 1 byte
    UInt16 = 1,   // 2 bytes
    UInt32 = 2,   // 4 bytes
    Float32 = 3,  // 4 bytes
    Float64 = 4,  // 8 bytes
};

}  // namespace dpx
