// The 64 bytes of a Kestrix.aex options record, as the After Effects targets
// hand them to the host.
#pragma once

#include <cstdint>
#include <vector>

namespace kestrix::fuzz {

inline std::vector<uint8_t> optionsRecord(uint8_t bitDepth, uint8_t packing, uint8_t bigEndian) {
    std::vector<uint8_t> r(64, 0);
    r[0] = 1;  // marker
    r[1] = bitDepth;
    r[2] = packing;
    r[3] = bigEndian;
    return r;
}

}  // namespace kestrix::fuzz
