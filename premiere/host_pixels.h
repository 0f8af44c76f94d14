// The pixels of the two host frame formats the plug-in works in, and how a
// DPX sample maps onto a host value and back.
#pragma once

#include <cstdint>

#include "plugin_common/host_range.h"

// PrPixelFormat_BGRA_4444_8u: samples as they are.
struct Pixel8 {
    uint8_t b, g, r, a;
    static constexpr uint8_t kOpaque = 255;
    static uint8_t fromSample(uint8_t v) { return v; }
    static uint8_t toSample(uint8_t v) { return v; }
};

// PrPixelFormat_BGRA_4444_16u: the hosts' 0..32768 range.
struct Pixel16 {
    uint16_t b, g, r, a;
    static constexpr uint16_t kOpaque = 32768;
    static uint16_t fromSample(uint16_t v) { return kestrix::plugin::toHost16(v); }
    static uint16_t toSample(uint16_t v) { return kestrix::plugin::fromHost16(v); }
};

static_assert(sizeof(Pixel8) == 4 && sizeof(Pixel16) == 8, "host pixels are four packed values");
