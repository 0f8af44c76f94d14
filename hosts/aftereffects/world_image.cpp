/*
 * Moves pixels between the host's own images, the effect worlds a plug-in sees, and PNG images. A
 * WorldImage holds its samples as floats in A R G B order, in the units of its depth: 0 to 255, 0
 * to 32768, or 0 to 1 for float. Copying to and from a world changes only the storage type, while
 * convertWorldImage changes the scale. A PNG is first read at its own bit depth and then
 * converted, and writing a PNG brings samples to its range directly.
 */
#include "hosts/aftereffects/world_image.h"

#include <cmath>
#include <cstring>

#include "plugin_common/host_range.h"

namespace kestrix::host::aftereffects {

// A value outside the listed depths falls out of the switch and gives the invalid format.
PF_PixelFormat pixelFormatOf(WorldDepth depth) {
    switch (depth) {
    case WorldDepth::Bits8: return PF_PixelFormat_ARGB32;
    case WorldDepth::Bits16: return PF_PixelFormat_ARGB64;
    case WorldDepth::Float32: return PF_PixelFormat_ARGB128;
    }
    return PF_PixelFormat_INVALID;
}

// Counts all four channels: 4, 8 or 16 bytes.
size_t bytesPerPixel(WorldDepth depth) {
    switch (depth) {
    case WorldDepth::Bits8: return sizeof(PF_Pixel8);
    case WorldDepth::Bits16: return sizeof(PF_Pixel16);
    case WorldDepth::Float32: return sizeof(PF_PixelFloat);
    }
    return 0;
}

const char* worldDepthName(WorldDepth depth) {
    switch (depth) {
    case WorldDepth::Bits8: return "8";
    case WorldDepth::Bits16: return "16";
    case WorldDepth::Float32: return "32";
    }
    return "?";
}

// Several codes map to one sample size. For an unknown code the answer is false and depth keeps
// its old value, so test the result before using it.
bool worldDepthOfCode(int depthCode, WorldDepth& depth) {
    switch (depthCode) {
    case 24: case 32: case 40: depth = WorldDepth::Bits8; return true;
    case 48: case 64: case -16: depth = WorldDepth::Bits16; return true;
    case 96: case 128: depth = WorldDepth::Float32; return true;
    default: return false;
    }
}

// A negative side counts as 0 for the buffer, though width and height keep the value given. The
// product is formed in size_t: 1920 by 1080 gives 8294400 floats.
WorldImage::WorldImage(int32_t w, int32_t h, WorldDepth d)
    : width(w), height(h), depth(d), argb(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0) * 4, 0.0f) {}

namespace {

// Samples of one row, A R G B per pixel, to and from their stored type.
template <typename Sample>
void storeRow(const float* in, uint8_t* row, int32_t width) {
    // The cast drops the fraction and does not clamp, so samples must already lie in the range of
    // the stored type. memcpy is used because a row need not be aligned for Sample.
    for (int32_t i = 0; i < width * 4; ++i) {
        const Sample s = static_cast<Sample>(in[i]);
        std::memcpy(row + size_t(i) * sizeof(Sample), &s, sizeof s);
    }
}

template <typename Sample>
void loadRow(const uint8_t* row, float* out, int32_t width) {
    for (int32_t i = 0; i < width * 4; ++i) {
        Sample s;
        std::memcpy(&s, row + size_t(i) * sizeof(Sample), sizeof s);
        out[i] = static_cast<float>(s);
    }
}

}  // namespace

// Takes the size from this image and only the address and row stride from the world, so the world
// must be at least this large and of the same depth.
void WorldImage::toWorld(const PF_EffectWorld& world) const {
    auto* base = static_cast<uint8_t*>(world.data);
    for (int32_t y = 0; y < height; ++y) {
        const float* in = argb.data() + size_t(y) * size_t(width) * 4;
        // Rows are found by rowbytes, which may exceed the pixels' own size; padding after a row
        // is left untouched. The 64-bit product keeps large offsets from overflowing.
        uint8_t* row = base + int64_t(y) * world.rowbytes;
        switch (depth) {
        case WorldDepth::Bits8: storeRow<uint8_t>(in, row, width); break;
        case WorldDepth::Bits16: storeRow<uint16_t>(in, row, width); break;
        case WorldDepth::Float32: storeRow<float>(in, row, width); break;
        }
    }
}

// The caller must name the depth the world really has, because the samples are read as that type
// without a check.
WorldImage WorldImage::fromWorld(const PF_EffectWorld& world, WorldDepth depth) {
    WorldImage image(world.width, world.height, depth);
    const auto* base = static_cast<const uint8_t*>(world.data);
    for (int32_t y = 0; y < image.height; ++y) {
        float* out = image.argb.data() + size_t(y) * size_t(image.width) * 4;
        const uint8_t* row = base + int64_t(y) * world.rowbytes;
        switch (depth) {
        case WorldDepth::Bits8: loadRow<uint8_t>(row, out, image.width); break;
        case WorldDepth::Bits16: loadRow<uint16_t>(row, out, image.width); break;
        case WorldDepth::Float32: loadRow<float>(row, out, image.width); break;
        }
    }
    return image;
}

namespace {

// One sample between depths, as the host converts worlds: integers scaled with
// rounding, floats clamped to 0..1 (NaN to 0) and truncated after adding one half.
float convertSample(float v, WorldDepth from, WorldDepth to) {
    if (from == to) return v;
    switch (from) {
    case WorldDepth::Bits8:
        // Adding about half the divisor rounds the integer division: 128 gives (128 * 32768 + 128)
        // / 255 = 16448, and 255 gives exactly 32768.
        return to == WorldDepth::Bits16 ? float((uint32_t(v) * 32768 + 128) / 255) : float(double(v) / 255.0);
    case WorldDepth::Bits16:
        // The way back, with 16384 as half of 32768: 16448 returns to 128, and 32768 to 255.
        return to == WorldDepth::Bits8 ? float((uint32_t(v) * 255 + 16384) >> 15) : v / 32768.0f;
    case WorldDepth::Float32: {
        const float c = v > 1.0f ? 1.0f : v >= 0.0f ? v : 0.0f;  // NaN fails both tests
        // Equal depths returned above, so the target here is 8 or 16 bits. A value of 0.5 becomes
        // 127.5 + 0.5 = 128 in 8 bits.
        return float(uint32_t(c * (to == WorldDepth::Bits8 ? 255.0f : 32768.0f) + 0.5f));
    }
    }
    return 0.0f;
}

// Clamps before rounding, so large values cannot overflow the 16-bit result. A float image goes to
// the full PNG range: 0.5 * 65535 = 32767.5 rounds to 32768.
uint16_t toPngSample(float v, WorldDepth depth) {
    if (!(v > 0.0f)) return 0;  // NaN too
    switch (depth) {
    case WorldDepth::Bits8: return uint16_t(v >= 255.0f ? 255 : std::lround(v));
    case WorldDepth::Bits16: return kestrix::plugin::fromHost16(uint16_t(v >= 32768.0f ? 32768 : std::lround(v)));
    case WorldDepth::Float32: return uint16_t(v >= 1.0f ? 65535 : std::lround(v * 65535.0f));
    }
    return 0;
}

}  // namespace

WorldImage convertWorldImage(const WorldImage& image, WorldDepth depth) {
    WorldImage out = image;
    out.depth = depth;
    // The source depth is read from image because out.depth already holds the new one. Alpha is
    // scaled like the colours.
    for (float& v : out.argb) v = convertSample(v, image.depth, depth);
    return out;
}

WorldImage worldImageFromPng(const kestrix::png::Image& png, WorldDepth depth) {
    // Any bit depth other than 8 is handled as 16.
    const WorldDepth own = png.bitDepth == 8 ? WorldDepth::Bits8 : WorldDepth::Bits16;
    WorldImage image(int32_t(png.width), int32_t(png.height), own);
    // One or two channels mean grey, and an even count means that the last channel is alpha.
    const bool grey = png.channels < 3;
    const bool alpha = png.channels == 2 || png.channels == 4;
    auto sample = [&](uint16_t v) { return float(own == WorldDepth::Bits8 ? v : kestrix::plugin::toHost16(v)); };
    for (uint32_t y = 0; y < png.height; ++y) {
        for (uint32_t x = 0; x < png.width; ++x) {
            const int32_t ix = int32_t(x), iy = int32_t(y);
            // Grey is copied from channel 0 into all three colours. This relies on red, green and
            // blue having consecutive indices.
            for (int c = 0; c < 3; ++c) image.at(ix, iy, kRed + c) = sample(png.at(x, y, grey ? 0 : c));
            // A PNG without alpha becomes opaque: the largest sample of its depth goes through the
            // same scaling as real ones.
            image.at(ix, iy, kAlpha) = alpha ? sample(png.at(x, y, png.channels - 1)) : sample(own == WorldDepth::Bits8 ? 255 : 65535);
        }
    }
    return convertWorldImage(image, depth);
}

kestrix::png::Image pngFromWorldImage(const WorldImage& image) {
    kestrix::png::Image png;
    // Only an 8-bit image gives an 8-bit PNG; 16-bit and float images both give 16 bits. If reset
    // fails, no pixel is written and the caller gets the image as reset left it.
    if (!png.reset(uint32_t(image.width), uint32_t(image.height), 4, image.depth == WorldDepth::Bits8 ? 8 : 16))
        return png;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            for (int c = 0; c < 3; ++c) png.set(uint32_t(x), uint32_t(y), c, toPngSample(image.at(x, y, kRed + c), image.depth));
            // Alpha comes first in the host's order but last in the PNG, hence channel 3.
            png.set(uint32_t(x), uint32_t(y), 3, toPngSample(image.at(x, y, kAlpha), image.depth));
        }
    }
    return png;
}

}  // namespace kestrix::host::aftereffects
