// The SMPTE time code the exporter writes for a frame's time.
#pragma once

#include <cstdint>
#include <string>

#include "premiere/frame_rates.h"
#include "sdk/premiere/pr_types.h"

namespace kestrix::premiere {

// The frame at `start` ticks in `rate`: start x numerator / (T x
// denominator), rounded toward zero, computed exactly at any time. False for
// a negative start, a T that is not positive, or a number past 2^64 - 1.
bool frameNumberAt(PrTime start, PrTime ticksPerSecond, const FrameRate& rate, uint64_t& frame);

// Frame `frame` of a time code counting `rate` frames a second (24, 30, ...)
// as "HH:MM:SS:FF"; with drop frame (30 and 60 only) "HH;MM;SS;FF", frames 0
// and 1 (0 to 3 at 60) left out at the start of every minute not divisible by
// ten. Hours wrap at 24.
std::string timeCodeText(uint64_t frame, int32_t rate, bool dropFrame);

}  // namespace kestrix::premiere
