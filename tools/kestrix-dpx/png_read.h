// Reading 8- and 16-bit PNG files of grey, RGB or RGBA samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrix_dpx {

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;           // 1 grey, 3 RGB, 4 RGBA
    int bitDepth = 0;           // 8 or 16
    std::vector<uint8_t> samples;  // rows top to bottom; 16-bit samples in machine order
};

// Palette images become RGB (RGBA with transparency), grey below 8 bits
// becomes 8-bit grey. Grey with alpha is refused. False, with `error` set,
// for a file that cannot be read.
bool readPng(const std::string& path, PngImage& image, std::string& error);

}  // namespace kestrix_dpx
