/*
 * Runs ffmpeg and GraphicsMagick as outside references for DPX. One pair of functions decodes a
 * file into samples at its element's depth and returns an empty vector on failure, leaving the
 * caller to test for it. The other pair makes files from seeded random samples and passes each
 * path to a callback, recording a test failure for a file that could not be made.
 */
#include "tests/support/dpx_oracles.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/support/ffmpeg_samples.h"
#include "tests/support/testing.h"

namespace kestrix::test {

namespace {

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    return bytes;
}

}  // namespace

std::vector<uint32_t> ffmpegElementSamples(const std::string& path, int bitDepth, int components, size_t pixels,
                                           std::string* log) {
    // Both calls must get the same depth and component count, since the format asked for here
    // decides how ffmpegSamples reads the bytes.
    return ffmpegSamples(bitDepth, components, pixels, ffmpegDecode(path, ffmpegSampleFormat(bitDepth, components), log));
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
        // Adding 32767 rounds to the nearest value: at 10 bits 0x8020 comes back as 512. At 16
        // bits the largest sum, 65535 * 65535 + 32767, still fits in 32 bits.
        v[i] = ((lo | hi << 8) * max + 32767) / 65535;
        // Every fourth value is the opacity; at 8 bits a raw 0 becomes alpha 255.
        if (components == 4 && i % 4 == 3) v[i] = max - v[i];
    }
    return v;
}

const std::vector<FfmpegDpxFormat>& ffmpegDpxFormats() {
    // sourceBytes must match sourceFormat, as it sizes the random input: rgb48le is three 16-bit
    // components, 6 bytes. The source is little-endian even where the file is big-endian.
    static const std::vector<FfmpegDpxFormat> formats = {
        {"rgb24", 3, "rgb24", 8, 3},          {"rgba", 4, "rgba", 8, 4},
        {"gray", 1, "gray", 8, 1},            {"rgb48le", 6, "rgb48be", 16, 3},
        {"rgb48le", 6, "rgb48le", 16, 3},     {"rgba64le", 8, "rgba64be", 16, 4},
        {"rgba64le", 8, "rgba64le", 16, 4},   {"gray16le", 2, "gray16be", 16, 1},
        {"rgb48le", 6, "gbrp10be", 10, 3},    {"rgb48le", 6, "gbrp10le", 10, 3},
        {"rgb48le", 6, "gbrp12be", 12, 3},    {"rgb48le", 6, "gbrp12le", 12, 3},
    };
    return formats;
}

void forEachFfmpegDpxFile(const std::string& folder, int width, int height,
                          const std::function<void(const std::string& path, const FfmpegDpxFormat&)>& check) {
    uint32_t seed = 1;
    for (const FfmpegDpxFormat& f : ffmpegDpxFormats()) {
        SCOPED_TRACE(f.dpxFormat);
        const std::string path = folder + "/" + f.dpxFormat + ".dpx";
        const size_t bytes = size_t(width) * size_t(height) * size_t(f.sourceBytes);
        std::string log;
        // The seed advances even when ffmpeg fails, so a format's content depends only on its
        // place in the table.
        if (!ffmpegEncodeRaw(randomBytes(bytes, seed++), width, height, f.sourceFormat, f.dpxFormat, path, &log)) {
            ADD_FAILURE() << "ffmpeg made no " << f.dpxFormat << " file: " << log;
            continue;
        }
        check(path, f);
    }
}

void forEachGraphicsMagickDpxFile(const std::string& folder, int width, int height,
                                  const std::function<void(const std::string& path, int bits)>& check) {
    const std::string png = folder + "/source.png";
    std::string log;
    if (!ffmpegEncodeRaw(randomBytes(size_t(width) * size_t(height) * 6, 99), width, height, "rgb48le", "rgb48be",
                         png, &log)) {
        ADD_FAILURE() << "ffmpeg made no PNG file: " << log;
        // Every file below is converted from this PNG, so without it there is nothing to go on
        // with.
        return;
    }
    for (int bits : {8, 10, 12, 16}) {
        SCOPED_TRACE("GraphicsMagick " + std::to_string(bits) + " bits");
        const std::string path = folder + "/gm" + std::to_string(bits) + ".dpx";
        if (run(gm() + " convert " + shellQuote(png) + " -depth " + std::to_string(bits) + " " + shellQuote(path),
                &log) != 0) {
            ADD_FAILURE() << "GraphicsMagick made no file: " << log;
            continue;
        }
        check(path, bits);
    }
}

}  // namespace kestrix::test
