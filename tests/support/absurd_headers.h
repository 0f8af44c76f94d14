// Headers that are well formed but claim what no small file holds, for the
// hosts' tests of the size rule. Each edit applies to a small 8-bit RGB file
// (16 x 4 pixels, data at 2048).
#pragma once

#include <vector>

#include "tests/support/dpx_fixture.h"

namespace kestrix::test::fixture {

struct AbsurdHeader {
    const char* name;
    HeaderEdit edit;
};

inline std::vector<AbsurdHeader> absurdHeaders() {
    return {
        {"2^31 x 2^31", [](dpx::HeaderRecord& h) { h.pixelsPerLine = h.linesPerElement = 0x80000000u; }},
        // 65536 x 43691 x 3 bytes: 256 KiB past dpx::kMaxFrameBytes.
        {"a frame just over the largest",
         [](dpx::HeaderRecord& h) {
             h.pixelsPerLine = 65536;
             h.linesPerElement = 43691;
         }},
        {"a 16-bit frame just over the largest",
         [](dpx::HeaderRecord& h) {
             h.elements[0].bitDepth = 16;
             h.pixelsPerLine = 32768;
             h.linesPerElement = 43691;
         }},
        {"data offset past the end", [](dpx::HeaderRecord& h) { h.elements[0].dataOffset = 0x7FFFFFF0u; }},
        {"image offset past the end",
         [](dpx::HeaderRecord& h) {
             h.elements[0].dataOffset = 0;
             h.imageOffset = 0x10000000u;
         }},
        {"image data shorter than claimed", [](dpx::HeaderRecord& h) { h.linesPerElement = 30000; }},
        {"run-length encoded and absurd",
         [](dpx::HeaderRecord& h) {
             h.elements[0].encoding = 1;
             h.pixelsPerLine = h.linesPerElement = 0x80000000u;
         }},
    };
}

inline Layout absurdHeaderBase() { return sized(16, 4); }

}  // namespace kestrix::test::fixture
