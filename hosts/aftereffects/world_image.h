// The pixels of a world as the simulated After Effects hands them over and
// takes them back: ARGB, rows back to back without padding, and their PNG form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hosts/common/png_file.h"
#include "sdk/aftereffects/pf_world.h"

namespace kestrix::host::aftereffects {

// The world depths of the host: PF_PixelFormat_ARGB32, _ARGB64 and _ARGB128.
enum class WorldDepth { Bits8, Bits16, Float32 };

PF_PixelFormat pixelFormatOf(WorldDepth depth);
size_t bytesPerPixel(WorldDepth depth);
const char* worldDepthName(WorldDepth depth);  // "8", "16", "32"
// The world depth in which the host renders output of a depth code
// (24, 32, 40 -> 8; 48, 64, -16 -> 16; 96, 128 -> float). False for another code.
bool worldDepthOfCode(int depthCode, WorldDepth& depth);

enum Channel { kAlpha = 0, kRed = 1, kGreen = 2, kBlue = 3 };

// Samples as the world holds them: 0..255, 0..32768, or floats. Every integer
// sample is exact in a float.
struct WorldImage {
    int32_t width = 0;
    int32_t height = 0;
    WorldDepth depth = WorldDepth::Bits8;
    std::vector<float> argb;  // four samples per pixel, A R G B

    WorldImage() = default;
    WorldImage(int32_t w, int32_t h, WorldDepth d);  // all samples 0
    float& at(int32_t x, int32_t y, int channel) { return argb[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(channel)]; }
    float at(int32_t x, int32_t y, int channel) const {
        return argb[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(channel)];
    }

    // Between the image and the pixels of a world of the same size and depth.
    void toWorld(const PF_EffectWorld& world) const;
    static WorldImage fromWorld(const PF_EffectWorld& world, WorldDepth depth);
};

// The image at another depth, converted as the host converts worlds: 8 to 16
// bits (v x 32768 + 128) div 255, 16 to 8 bits (v x 255 + 16384) >> 15, to
// float v / 255 or v / 32768, from float clamp(v) x 255 or x 32768, plus 0.5,
// truncated (NaN becomes 0).
WorldImage convertWorldImage(const WorldImage& image, WorldDepth depth);
// A PNG image (grey, grey + alpha, RGB or RGBA; 8 or 16 bits) as a world of
// `depth`: grey fills R, G and B; no alpha gives full alpha. An 8-bit PNG is an
// 8-bit world as it is, a 16-bit one a 16-bit world through toHost16; another
// depth is reached through convertWorldImage.
WorldImage worldImageFromPng(const kestrix::png::Image& png, WorldDepth depth);
// An RGBA PNG of the image: 8 bits from an 8-bit world; 16 bits from a 16-bit
// world (fromHost16, values above 32768 taken as 32768) or a float world (clamped
// to 0..1, times 65535, rounded).
kestrix::png::Image pngFromWorldImage(const WorldImage& image);

}  // namespace kestrix::host::aftereffects
