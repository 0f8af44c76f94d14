/*
 * Converts samples between integers and floating point in the unit range, and rescales single code
 * values between bit depths. Integers narrower than their type sit in its top bits, so reading
 * shifts them down and writing shifts them up. The load and store helpers copy bytes, so buffers
 * need no alignment. Both loops take a count of samples, not pixels or bytes.
 */
#include "sample_scale.h"

#include <algorithm>
#include <cstring>

#include "dpx/saturating_cast.h"

namespace kestrix::dpx_cli {

namespace {

int typeBits(dpx::SampleType type) {
    switch (type) {
    case dpx::SampleType::UInt8: return 8;
    case dpx::SampleType::UInt16: return 16;
    case dpx::SampleType::UInt32: case dpx::SampleType::Float32: return 32;
    default: return 64;
    }
}

// Shifting by 64 is undefined, so that width is handled apart. 10 bits give 1023.
uint64_t maxOf(int bits) { return bits >= 64 ? UINT64_MAX : (uint64_t(1) << bits) - 1; }

uint64_t loadInteger(const uint8_t* p, dpx::SampleType type) {
    switch (type) {
    case dpx::SampleType::UInt8: return *p;
    case dpx::SampleType::UInt16: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    // Whatever is not UInt8 or UInt16 is read as 32 bits, so callers must not pass floating-point
    // types.
    default: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    }
}

void storeInteger(uint8_t* p, dpx::SampleType type, uint64_t v) {
    switch (type) {
    case dpx::SampleType::UInt8: *p = static_cast<uint8_t>(v); break;
    case dpx::SampleType::UInt16: { const uint16_t s = static_cast<uint16_t>(v); std::memcpy(p, &s, 2); break; }
    default: { const uint32_t s = static_cast<uint32_t>(v); std::memcpy(p, &s, 4); break; }
    }
}

double loadFloat(const uint8_t* p, dpx::SampleType type) {
    if (type == dpx::SampleType::Float32) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    double v;
    std::memcpy(&v, p, 8);
    return v;
}

void storeFloat(uint8_t* p, dpx::SampleType type, double v) {
    if (type == dpx::SampleType::Float32) {
        const float s = static_cast<float>(v);
        std::memcpy(p, &s, 4);
    } else {
        std::memcpy(p, &v, 8);
    }
}

}  // namespace

bool isFloat(dpx::SampleType type) {
    return type == dpx::SampleType::Float32 || type == dpx::SampleType::Float64;
}

void addScaleOption(CLI::App& command, std::string& scale) {
    // An empty `scale` is what encode and rewrite take as "not given", so the default is named
    // only in the help text.
    command
        .add_option("--scale", scale,
                    "floating-point samples beside integer ones: unit (0 to 1, the default) or raw (the "
                    "integers' own values)")
        ->check(CLI::IsMember({"unit", "raw"}));
}

std::string scaleDoesNotApply(const std::string& sides, bool floats) {
    return "--scale applies only between integer and floating-point samples; " + sides + " are both " +
           (floats ? "floating point" : "integers");
}

// A 10-bit sample in uint16 is shifted down by 6: 0xFFC0 becomes 1023 and gives 1.0, 0x8000
// becomes 512 and gives about 0.5005.
void integersToUnit(const void* in, dpx::SampleType from, int bits, void* out, dpx::SampleType to, size_t n) {
    const uint8_t* src = static_cast<const uint8_t*>(in);
    uint8_t* dst = static_cast<uint8_t*>(out);
    const size_t inSize = typeBits(from) / 8, outSize = typeBits(to) / 8;
    // `bits` must not exceed the type's own width, or the shift would be negative.
    const int shift = typeBits(from) - bits;
    const double max = static_cast<double>(maxOf(bits));
    for (size_t i = 0; i < n; ++i) {
        const double v = static_cast<double>(loadInteger(src + i * inSize, from) >> shift);
        // One division in the output's precision: exact for 0 and the top.
        if (to == dpx::SampleType::Float32)
            storeFloat(dst + i * outSize, to, static_cast<float>(v) / static_cast<float>(max));
        else
            storeFloat(dst + i * outSize, to, v / max);
    }
}

void unitToIntegers(const void* in, dpx::SampleType from, void* out, dpx::SampleType to, int bits, size_t n) {
    const uint8_t* src = static_cast<const uint8_t*>(in);
    uint8_t* dst = static_cast<uint8_t*>(out);
    const size_t inSize = typeBits(from) / 8, outSize = typeBits(to) / 8;
    const int shift = typeBits(to) - bits;
    const uint64_t max = maxOf(bits);
    for (size_t i = 0; i < n; ++i) {
        const double x = loadFloat(src + i * inSize, from);
        // Adding 0.5 rounds to the nearest code, and min holds values above 1.0 at the top. At 10
        // bits, 0.5 gives 511.5 + 0.5 = 512, and 1.2 gives 1023.
        const uint64_t v = std::min(dpx::saturatingCast<uint64_t>(x * static_cast<double>(max) + 0.5), max);
        // Back into the top bits: 512 at 10 bits in uint16 is stored as 32768.
        storeInteger(dst + i * outSize, to, v << shift);
    }
}

// Maps one maximum onto the other, rounding to nearest: 64 at 10 bits becomes (64 x 255 + 511) /
// 1023 = 16 at 8 bits. `from` must be at least 1, as its maximum is the divisor.
uint32_t scaleCodeValue(uint32_t code, int from, int to) {
    // All ones marks an undefined value and stays so. With equal depths the code is returned as it
    // is, even if it lies above the maximum.
    if (code == 0xFFFFFFFFu || from == to) return code;
    // Above 16 bits no scaled value is given; the result is the undefined mark.
    if (from > 16 || to > 16) return 0xFFFFFFFFu;
    const uint64_t fromMax = maxOf(from), toMax = maxOf(to);
    const uint64_t scaled = (uint64_t(code) * toMax + fromMax / 2) / fromMax;
    // A code above its own depth's maximum would scale past the top: 2000 at 10 bits gives 499 at
    // 8 bits and is held at 255.
    return static_cast<uint32_t>(std::min(scaled, toMax));
}

}  // namespace kestrix::dpx_cli
