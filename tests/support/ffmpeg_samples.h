// ffmpeg's decode of a DPX element as samples at the element's own
// precision, in file component order: what the interop suites compare.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrix::test {

// ffmpeg's pixel format holding samples of `bitDepth` bits unscaled, for
// 1 (grey), 3 (RGB) or 4 (RGBA) components.
std::string ffmpegSampleFormat(int bitDepth, int components);

// ffmpeg's raw output in that format as `pixels` x `components` samples in
// file order (its planar G, B, R, A reordered); empty when the size is not
// that of so many samples.
std::vector<uint32_t> ffmpegSamples(int bitDepth, int components, size_t pixels, const std::vector<uint8_t>& raw);

}  // namespace kestrix::test
