#include "tests/support/dpx_oracles.h"

#include "tests/support/testing.h"

namespace kestrix::test {

namespace {

// ffmpeg's pixel format holding the samples unscaled.
std::string ffmpegFormat(int bitDepth, int components) {
    switch (bitDepth) {
    case 8: return components == 3 ? "rgb24" : components == 4 ? "rgba" : "gray";
    case 16: return components == 3 ? "rgb48le" : components == 4 ? "rgba64le" : "gray16le";
    default: {
        const std::string bits = std::to_string(bitDepth);
        return (components == 3 ? "gbrp" : components == 4 ? "gbrap" : "gray") + bits + "le";
    }
    }
}

}  // namespace

std::vector<uint32_t> ffmpegElementSamples(const std::string& path, int bitDepth, int components, size_t pixels,
                                           std::string* log) {
    const std::vector<uint8_t> raw = ffmpegDecode(path, ffmpegFormat(bitDepth, components), log);
    const size_t n = pixels * size_t(components);
    const bool wide = bitDepth > 8;
    if (raw.size() != n * (wide ? 2 : 1)) return {};
    auto at = [&](size_t i) -> uint32_t { return wide ? raw[2 * i] | raw[2 * i + 1] << 8 : raw[i]; };
    // 10 and 12-bit colour comes planar, G, B, R, A.
    const bool planar = (bitDepth == 10 || bitDepth == 12) && components > 1;
    std::vector<uint32_t> v(n);
    for (size_t p = 0; p < pixels; ++p) {
        for (int k = 0; k < components; ++k) {
            static const size_t plane[4] = {2, 0, 1, 3};  // R, G, B, A from planes G, B, R, A
            v[p * size_t(components) + size_t(k)] =
                planar ? at(plane[k] * pixels + p) : at(p * size_t(components) + size_t(k));
        }
    }
    return v;
}

std::vector<uint32_t> graphicsMagickElementSamples(const std::string& path, int bitDepth, int components,
                                                   bool bigEndian, const std::string& scratch, std::string* log) {
    const std::string map = components == 3 ? "rgb:" : components == 4 ? "rgba:" : "gray:";
    if (run(gm() + " convert " + shellQuote(path) + " -depth 16 " + map + shellQuote(scratch), log) != 0) return {};
    const std::vector<uint8_t> bytes = readFile(scratch);
    const uint32_t max = (1u << bitDepth) - 1;
    std::vector<uint32_t> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); ++i) {
        const uint32_t lo = bytes[2 * i + (bigEndian ? 1 : 0)], hi = bytes[2 * i + (bigEndian ? 0 : 1)];
        v[i] = ((lo | hi << 8) * max + 32767) / 65535;
        if (components == 4 && i % 4 == 3) v[i] = max - v[i];
    }
    return v;
}

}  // namespace kestrix::test
