// PNG files of 8 or 16-bit grey, grey with alpha, RGB or RGBA samples: the
// pictures the simulated hosts write and the images kestrix-dpx converts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrix::png {

// Bytes of the sample buffer of a width x height image of `channels` samples
// per pixel at `bitDepth`; 0 for a shape PNG cannot hold (channels other
// than 1 to 4, a depth other than 8 or 16, no pixels) or one too large to
// address.
size_t bufferSize(uint32_t width, uint32_t height, int channels, int bitDepth);

// Interleaved samples, rows top to bottom: one byte per sample at 8 bits,
// one uint16_t in machine order at 16 bits (the layout of a DPX UInt8 or
// UInt16 buffer).
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    int channels = 0;  // 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
    int bitDepth = 0;  // 8 or 16
    std::vector<uint8_t> samples;

    // Sized and zeroed for the given shape; false for a shape PNG cannot hold
    // or a size that does not fit in memory.
    bool reset(uint32_t w, uint32_t h, int c, int depth);
    size_t sampleCount() const { return size_t(width) * height * size_t(channels); }
    // Sample i in 0..255 or 0..65535; setting an 8-bit sample above 255 stores 255.
    uint16_t sample(size_t i) const;
    void setSample(size_t i, uint16_t value);
    // The same by position: sample c of the pixel at column x of row y.
    size_t index(uint32_t x, uint32_t y, int c) const { return (size_t(y) * width + x) * size_t(channels) + size_t(c); }
    uint16_t at(uint32_t x, uint32_t y, int c) const { return sample(index(x, y, c)); }
    void set(uint32_t x, uint32_t y, int c, uint16_t value) { setSample(index(x, y, c), value); }
};

// Writes `samples`, laid out as in Image. False, with `error` set, on any
// failure; a file left part-written is removed.
bool write(const std::string& path, const void* samples, uint32_t width, uint32_t height, int channels,
           int bitDepth, std::string* error = nullptr);
bool write(const std::string& path, const Image& image, std::string* error = nullptr);

// Reads a whole file. Palette images become RGB (RGBA when they carry
// transparency), grey below 8 bits becomes 8-bit grey; the transparent colour
// key of a grey or RGB image is ignored. False, with `error` set, for a file
// that cannot be read, and, before anything is allocated for its samples, for
// one whose header claims more samples than its compressed data can expand
// into (1032 bytes for each byte of the file) or an image past
// dpx::kMaxFrameBytes.
bool read(const std::string& path, Image& image, std::string* error = nullptr);

}  // namespace kestrix::png
