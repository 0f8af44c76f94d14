/*
 * Names the raw format to request from ffmpeg and turns the returned bytes into interleaved
 * samples. Sample width and plane order are derived from the depth and component count, so both
 * functions must be given the same ones.
 */
#include "tests/support/ffmpeg_samples.h"

namespace kestrix::test {

std::string ffmpegSampleFormat(int bitDepth, int components) {
    switch (bitDepth) {
    case 8: return components == 3 ? "rgb24" : components == 4 ? "rgba" : "gray";
    case 16: return components == 3 ? "rgb48le" : components == 4 ? "rgba64le" : "gray16le";
    default: {
        const std::string bits = std::to_string(bitDepth);
        return (components == 3 ? "gbrp" : components == 4 ? "gbrap" : "gray") + bits + "le";
    }
    }
}

std::vector<uint32_t> ffmpegSamples(int bitDepth, int components, size_t pixels, const std::vector<uint8_t>& raw) {
    const size_t n = pixels * size_t(components);
    std::vector<uint32_t> v(n);
    const bool wide = bitDepth > 8;
    // Guards the unchecked indexing below; samples deeper than 8 bits take two bytes, low byte
    // first.
    if (raw.size() != n * (wide ? 2 : 1)) return {};
    auto at = [&](size_t i) -> uint32_t { return wide ? raw[2 * i] | raw[2 * i + 1] << 8 : raw[i]; };
    const bool planar = bitDepth == 10 || bitDepth == 12;
    for (size_t p = 0; p < pixels; ++p) {
        for (int k = 0; k < components; ++k) {
            if (!planar || components == 1) {
                v[p * components + k] = at(p * components + k);
            } else {
                static const int plane[4] = {2, 0, 1, 3};  // R, G, B, A from planes G, B, R, A
                // Each plane holds one component for all pixels: with 4 RGB pixels, red of pixel 1
                // is at 2 * 4 + 1 = 9.
                v[p * components + k] = at(plane[k] * pixels + p);
            }
        }
    }
    return v;
}

}  // namespace kestrix::test
