// The outside tools and DPX files: the files they make, and what they read
// from a file (its element's samples in file component order, R, G, B, A or
// grey, each at the element's precision).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Files they make.

// A DPX layout ffmpeg writes, from raw samples of `sourceFormat`.
struct FfmpegDpxFormat {
    const char* sourceFormat;  // the raw samples handed to ffmpeg
    int sourceBytes;           // per pixel
    const char* dpxFormat;     // the pixel format ffmpeg writes
    int bits;                  // the file's bit depth
    int components;
};

// 8 and 16-bit RGB, RGBA and grey, 10 and 12-bit RGB, in both byte orders.
const std::vector<FfmpegDpxFormat>& ffmpegDpxFormats();

// Makes in `folder` a file of every format, width x height of reproducible
// random samples, and hands each to `check` (within a trace naming it). A file
// the tool cannot make is a test failure.
void forEachFfmpegDpxFile(const std::string& folder, int width, int height,
                          const std::function<void(const std::string& path, const FfmpegDpxFormat&)>& check);

// The same with GraphicsMagick's files at 8, 10, 12 and 16 bits, all made from
// one 16-bit RGB PNG of random samples.
void forEachGraphicsMagickDpxFile(const std::string& folder, int width, int height,
                                  const std::function<void(const std::string& path, int bits)>& check);

}  // namespace kestrix::test
