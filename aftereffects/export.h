// The export side of the file module: one DPX file per rendered frame, at the
// path the host gives, in the bit depth, packing and byte order of the
// output's options record.
#pragma once

#include "aftereffects/options_record.h"
#include "sdk/aftereffects/aeio_function_block.h"

namespace kestrix::aftereffects {

// Function-table entries.
A_Err getDepths(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, AEIO_SupportedDepthFlags* which);
A_Err outputFrame(AEIO_BasicData* basic_dataP, AEIO_OutSpecH outH, const PF_EffectWorld* wP);

// The depths the module writes: 8 and 16-bit RGB and RGBA.
constexpr AEIO_SupportedDepthFlags kWrittenDepths = AEIO_SupportedDepthFlags_DEPTH_24 |
                                                    AEIO_SupportedDepthFlags_DEPTH_32 |
                                                    AEIO_SupportedDepthFlags_DEPTH_48 |
                                                    AEIO_SupportedDepthFlags_DEPTH_64;

// What the output spec says of a frame.
struct FrameFacts {
    int channels;            // 4 for RGBA depth codes, 3 otherwise (grey is written as RGB)
    A_Ratio pixelAspect;
    A_u_long interlaceType;
    float frameRate;
};

}  // namespace kestrix::aftereffects
