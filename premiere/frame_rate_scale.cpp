#include "premiere/frame_rate_scale.h"

namespace kestrix::premiere {

csSDK_int32 frameRateScale(float frameRate) {
    const float scaled = frameRate * static_cast<float>(kFrameRateSampleSize);
    // The negated test also refuses NaN.
    if (!(scaled > 0.0f) || scaled >= 2147483648.0f) return 0;
    return static_cast<csSDK_int32>(scaled);
}

}  // namespace kestrix::premiere
