/*
 * Prepares both sides of the plug-in comparisons: DPX files with known random samples, and the
 * frames or file samples they should turn into. An import test writes a file, keeps the returned
 * samples, converts them to a frame of the drawn depth and looks for the first difference. An
 * output test goes the other way, from a random frame to the samples expected on disk. Sixteen
 * bits per sample are the meeting point of the depths, and 16-bit worlds run to 32768, not 65535.
 * The conversions come from plugin_common, so expectations share its rounding.
 */
#include "tests/aftereffects/plugin_support.h"

#include <cstring>
#include <random>

#include "plugin_common/host_range.h"
#include "tests/support/testing.h"

namespace kestrix::test::aeplugin {

const std::string kPlugin = KESTRIX_AEX_PATH;

std::vector<uint64_t> writeDpx(const std::string& path, const fixture::Layout& layout, uint32_t seed,
                               const fixture::HeaderEdit& edit) {
    const std::vector<uint64_t> samples = fixture::randomSamples(layout, seed);
    // The edit changes what is laid into the file, not the returned samples, so expectations still
    // come from the unedited random values.
    writeFile(path, fixture::file(layout, samples, edit));
    return samples;
}

// Samples are widened to 16 bits first. An 8-bit world then takes the high byte, without rounding,
// while an 8-bit file sample passes unchanged. Float worlds take the 16-bit host value divided by
// 32768, so 16384 becomes 0.5.
float worldSample(uint8_t bitDepth, uint64_t v, ae::WorldDepth depth) {
    const uint16_t wide = static_cast<uint16_t>(fixture::widen16(bitDepth, v));
    switch (depth) {
    case ae::WorldDepth::Bits8: return float(bitDepth == 8 ? v : uint64_t(wide >> 8));
    case ae::WorldDepth::Bits16: return float(kestrix::plugin::toHost16(wide));
    case ae::WorldDepth::Float32: return float(kestrix::plugin::toHost16(wide)) / 32768.0f;
    }
    return -1;
}

float fullAlpha(ae::WorldDepth depth) {
    switch (depth) {
    case ae::WorldDepth::Bits8: return 255;
    case ae::WorldDepth::Bits16: return 32768;
    case ae::WorldDepth::Float32: return 1.0f;
    }
    return -1;
}

ae::WorldImage expectedFrame(const fixture::Layout& layout, const std::vector<uint64_t>& samples,
                             ae::WorldDepth depth) {
    ae::WorldImage image(int32_t(layout.width), int32_t(layout.height), depth);
    const int n = fixture::components(layout);
    // Positions of R, G, B, A in a pixel; -1: none.
    int r = 0, g = 1, b = 2, a = -1;
    if (layout.descriptor == 51) a = 3;
    if (layout.descriptor == 52) r = 3, g = 2, b = 1, a = 0;
    // A single component feeds red, green and blue alike; r is already 0 and alpha stays opaque.
    if (n == 1) g = b = 0;
    for (uint32_t y = 0; y < layout.height; ++y) {
        for (uint32_t x = 0; x < layout.width; ++x) {
            // Samples are interleaved without row padding: with width 3 and four components, pixel
            // (2, 1) starts at (1 * 3 + 2) * 4 = 20.
            const uint64_t* s = samples.data() + (size_t(y) * layout.width + x) * size_t(n);
            const int32_t ix = int32_t(x), iy = int32_t(y);
            image.at(ix, iy, ae::kRed) = worldSample(layout.bitDepth, s[r], depth);
            image.at(ix, iy, ae::kGreen) = worldSample(layout.bitDepth, s[g], depth);
            image.at(ix, iy, ae::kBlue) = worldSample(layout.bitDepth, s[b], depth);
            image.at(ix, iy, ae::kAlpha) = a >= 0 ? worldSample(layout.bitDepth, s[a], depth) : fullAlpha(depth);
        }
    }
    return image;
}

bool untouched(const ae::WorldImage& frame) {
    // The host hands worlds over filled with 0xCD bytes.
    uint8_t fill[4];
    std::memset(fill, 0xCD, sizeof fill);
    float expected = 0;
    switch (frame.depth) {
    case ae::WorldDepth::Bits8: expected = fill[0]; break;
    // Two fill bytes read as 0xCDCD, or 52685, which lies above the 32768 a drawn sample may
    // reach.
    case ae::WorldDepth::Bits16: {
        uint16_t v;
        std::memcpy(&v, fill, sizeof v);
        expected = v;
        break;
    }
    case ae::WorldDepth::Float32: std::memcpy(&expected, fill, sizeof expected); break;
    }
    for (const float v : frame.argb)
        if (v != expected) return false;
    return true;
}

long firstDifference(const ae::WorldImage& a, const ae::WorldImage& b) {
    // A mismatch in size counts as a difference at index 0, so callers need to test only for -1.
    if (a.width != b.width || a.height != b.height || a.argb.size() != b.argb.size()) return 0;
    for (size_t i = 0; i < a.argb.size(); ++i)
        if (a.argb[i] != b.argb[i]) return long(i);
    return -1;
}

ae::WorldImage randomFrame(int32_t width, int32_t height, ae::WorldDepth depth, uint32_t seed) {
    ae::WorldImage image(width, height, depth);
    std::mt19937 rng(seed);
    const uint32_t top = depth == ae::WorldDepth::Bits8 ? 255 : 32768;
    // The first four samples are 0, top, 0, top; the rest come straight from the generator, whose
    // sequence the standard fixes for a given seed.
    for (size_t i = 0; i < image.argb.size(); ++i) image.argb[i] = float(i < 4 ? (i % 2) * top : rng() % (top + 1));
    return image;
}

uint32_t storedSample(float world, ae::WorldDepth depth, uint8_t bitDepth) {
    // Multiplying by 257 repeats the byte, so 255 becomes 65535. The shift then drops low bits
    // without rounding: 128 gives 32896, and 514 in a 10-bit element.
    const uint32_t full =
        depth == ae::WorldDepth::Bits8 ? uint32_t(world) * 257 : kestrix::plugin::fromHost16(uint16_t(world));
    return full >> (16 - bitDepth);
}

std::vector<uint32_t> storedSamples(const ae::WorldImage& frame, int components, uint8_t bitDepth) {
    // Maps file order to world channels; three components leave alpha out, and more than four
    // would run past this table.
    const int channel[4] = {ae::kRed, ae::kGreen, ae::kBlue, ae::kAlpha};
    std::vector<uint32_t> samples;
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
            for (int k = 0; k < components; ++k)
                samples.push_back(storedSample(frame.at(x, y, channel[k]), frame.depth, bitDepth));
    return samples;
}

std::vector<uint8_t> optionsRecord(uint8_t bitDepth, uint8_t packing, uint8_t bigEndian) {
    std::vector<uint8_t> bytes(64, 0);
    bytes[0] = 1;
    bytes[1] = bitDepth;
    bytes[2] = packing;
    bytes[3] = bigEndian;
    return bytes;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

void PluginTest::TearDown() {
    // A test that did not call load has nothing to check.
    if (!host) return;
    const ae::ShutdownReport end = host->shutdown();
    EXPECT_TRUE(end.clean()) << joined(end.problems);
}

ae::AfterEffectsHost& PluginTest::load(const ae::LoadOptions& options) {
    // The new host is constructed before an earlier one is released, and TearDown checks just the
    // last one loaded.
    host = std::make_unique<ae::AfterEffectsHost>(kPlugin, options);
    return *host;
}

}  // namespace kestrix::test::aeplugin
