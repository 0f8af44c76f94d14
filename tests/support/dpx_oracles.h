// What the outside tools read from a DPX file: its element's samples in file
// component order (R, G, B, A, or grey), each at the element's precision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrix::test {

// ffmpeg's decode of a file of `pixels` pixels, `components` per pixel
// (1, 3 or 4), at `bitDepth` (8, 10, 12 or 16). Empty on failure; `log`
// receives ffmpeg's messages. ffmpeg has no 10-bit packed decoder.
std::vector<uint32_t> ffmpegElementSamples(const std::string& path, int bitDepth, int components, size_t pixels,
                                           std::string* log = nullptr);

// GraphicsMagick's decode, through its 16-bit raw output in `scratch`, scaled
// back to `bitDepth`. Its raw output comes in the byte order of the file it
// read; it holds alpha as opacity, inverted back here. Empty on failure.
std::vector<uint32_t> graphicsMagickElementSamples(const std::string& path, int bitDepth, int components,
                                                   bool bigEndian, const std::string& scratch,
                                                   std::string* log = nullptr);

}  // namespace kestrix::test
