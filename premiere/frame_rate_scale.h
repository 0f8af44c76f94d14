// The rate the importer reports for a header's frame rate: the rate in
// thousandths of a frame per second, over a sample size of 1000.
#pragma once

#include "sdk/premiere/pr_types.h"

namespace kestrix::premiere {

constexpr csSDK_int32 kFrameRateSampleSize = 1000;

// frameRate x 1000 as a single-precision product, truncated toward zero
// (23.976 gives 23976). 0 for a rate that is undefined (NaN), 0, negative or
// too large for a 32-bit scale.
csSDK_int32 frameRateScale(float frameRate);

}  // namespace kestrix::premiere
