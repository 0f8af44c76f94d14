/*
 * Finds which offered frame rate a ticks-per-frame value stands for, by computing each rate's
 * ticks and comparing them exactly.
 */
#include "premiere/frame_rates.h"

namespace kestrix::premiere {

const FrameRate* recogniseFrameRate(PrTime frameTicks, PrTime ticksPerSecond) {
    if (ticksPerSecond <= 0) return nullptr;
    const FrameRate* found = nullptr;
    for (const FrameRate& rate : kFrameRates)
        if (ticksPerFrame(rate, ticksPerSecond) == frameTicks) found = &rate;
    return found;
}

}  // namespace kestrix::premiere
