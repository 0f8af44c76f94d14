// Writing 8- and 16-bit PNG files of gray, RGB or RGBA samples.
#pragma once

#include <cstdint>
#include <string>

namespace kestrix_dpx {

// `samples`: rows of width x channels samples, one byte each for bitDepth 8,
// machine-order 16-bit values for 16. channels 1, 3 or 4. False, with
// `error` set, when the file cannot be written.
bool writePng(const std::string& path, const void* samples, uint32_t width, uint32_t height,
              int channels, int bitDepth, std::string& error);

}  // namespace kestrix_dpx
