// The host's depth codes of footage and output (AEIO_Depth_*), as the module
// reads and sets them.
#pragma once

#include "sdk/aftereffects/aeio_depths.h"

namespace kestrix::aftereffects {

// 24, 32, 48, 64 for three or four components; grey 40 or -16 for fewer.
A_short depthCodeOf(int components, int bitsPerChannel);

// Channels a code stands for: 4 for 32, 64 and 128; 1 for grey; else 3.
int channelCount(A_short depthCode);

// The 16-bit code of an 8-bit one (24, 32, 40); any other code is kept.
A_short sixteenBitDepth(A_short depthCode);

}  // namespace kestrix::aftereffects
