// The ten frame rates the exporter offers, recognises in its summary and
// writes time codes for. A rate's ticks per frame come from the host's ticks
// per second T: (T / numerator) x denominator, dividing first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/premiere/pr_types.h"

namespace kestrix::premiere {

struct FrameRate {
    int32_t numerator;      // exact rate: numerator / denominator frames per second
    int32_t denominator;
    const char* label;       // in the parameter's value list
    const char* shortLabel;  // in the summary
    int32_t timeCodeRate;    // frames per time-code second
    bool dropFrame;
};

inline constexpr FrameRate kFrameRates[] = {
    {10, 1, "10", "10", 10, false},
    {15, 1, "15", "15", 15, false},
    {24000, 1001, "23.976", "23.976", 24, false},
    {24, 1, "24", "24", 24, false},
    {25, 1, "25 (PAL)", "25", 25, false},
    {30000, 1001, "29.97 (NTSC)", "29.97", 30, true},
    {30, 1, "30", "30", 30, false},
    {50, 1, "50", "50", 50, false},
    {60000, 1001, "59.94", "59.94", 60, true},
    {60, 1, "60", "60", 60, false},
};
inline constexpr size_t kFrameRateCount = sizeof kFrameRates / sizeof kFrameRates[0];

// (T / numerator) x denominator.
constexpr PrTime ticksPerFrame(const FrameRate& rate, PrTime ticksPerSecond) {
    return ticksPerSecond / rate.numerator * rate.denominator;
}

// The entry whose ticks per frame are `frameTicks`, the last one when several
// are; null when none is or T is not positive.
const FrameRate* recogniseFrameRate(PrTime frameTicks, PrTime ticksPerSecond);

}  // namespace kestrix::premiere
