// Shared setup for writer tests: a writer on a memory stream and element definitions.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "dpx/writer.h"
#include "tests/support/memory_streams.h"

namespace kestrix_test {

struct ElementSetup {
    uint8_t descriptor = 50;
    uint8_t bitDepth = 8;
    uint16_t packing = 0;
    uint32_t eol = 0;
    uint32_t eoi = 0;
    int encoding = 0;
};

inline void defineElement(dpx::Writer& w, int index, const ElementSetup& s) {
    w.defineElement(index, s.descriptor, s.bitDepth, 3, 3, s.packing, s.encoding, 0, 0xFFFFFFFF, NAN,
                    0xFFFFFFFF, NAN, s.eol, s.eoi);
}

// A writer on `out` with the header written for a width x height image,
// big-endian when `bigEndian`.
inline void startFile(dpx::Writer& w, MemoryOutStream& out, uint32_t width, uint32_t height, bool bigEndian,
                      const ElementSetup& element) {
    w.setOutStream(&out);
    w.setFileInformation("test.dpx", "2026:01:02:03:04:05UTC", nullptr, nullptr, nullptr, 0xFFFFFFFF,
                         bigEndian);
    w.setImageSize(width, height);
    defineElement(w, 0, element);
}

}  // namespace kestrix_test
