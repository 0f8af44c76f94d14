// Small DPX files built in code for the Photoshop tests: one element of 8 or
// 16-bit samples, either byte order, with the header fields a test needs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dpx/header_record.h"

namespace kestrix_test {

struct DpxFixture {
    uint32_t width = 1;
    uint32_t height = 1;
    uint8_t descriptor = 50;          // R, G, B
    uint8_t bitDepth = 8;             // 8 or 16 for the samples; any value for refusals
    uint16_t packing = 0;
    uint16_t encoding = 0;
    uint16_t orientation = 0;
    bool bigEndian = false;
    // width * height * components samples, in file order; empty gives a ramp.
    std::vector<uint16_t> samples;
    // Bytes of image data kept; the rest of the file is cut off.
    uint64_t keepDataBytes = UINT64_MAX;
    // Last changes to the header before it is written.
    std::function<void(dpx::HeaderRecord&)> edit;
};

// Writes the file; returns the samples it holds (the ramp when none were given).
std::vector<uint16_t> writeDpxFixture(const std::string& path, const DpxFixture& fixture);

}  // namespace kestrix_test
