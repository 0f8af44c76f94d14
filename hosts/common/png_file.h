// PNG files of the simulated hosts: 8 or 16-bit grey, grey with alpha, RGB, RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrix_host {

// Interleaved samples, rows top to bottom, one uint16_t per sample whatever the
// depth (8-bit samples lie in 0..255).
struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    int bitDepth = 8;  // 8 or 16
    std::vector<uint16_t> samples;

    // Sized and zeroed for the given shape; false for a shape PNG cannot hold
    // or a size that does not fit in memory.
    bool reset(uint32_t w, uint32_t h, int c, int depth);
    uint16_t& at(uint32_t x, uint32_t y, int c) { return samples[(size_t(y) * width + x) * channels + c]; }
    uint16_t at(uint32_t x, uint32_t y, int c) const { return samples[(size_t(y) * width + x) * channels + c]; }
};

// False with `error` set on any failure; a partly written file is removed.
bool writePng(const std::string& path, const PngImage& image, std::string* error = nullptr);
// Palette and low-depth grey files expand to 8 bits; a tRNS chunk becomes alpha.
bool readPng(const std::string& path, PngImage& image, std::string* error = nullptr);

}  // namespace kestrix_host
