// Pixels between a DPX sample buffer and a host world, between worlds of
// different depths, and grey spread from red. Every loop runs one host
// iteration per row, on the host's threads.
#pragma once

#include <cstdint>

#include "aftereffects/host_suites.h"
#include "sdk/aftereffects/aeio_draw.h"
#include "sdk/aftereffects/pf_world.h"

namespace kestrix::aftereffects {

// One buffer-world conversion; read only while its rows run.
struct RowConversionContext {
    const AEIO_DrawSparseFramePB* drawParams;  // import: the abort check (polled on thread 0); export: null
    uint8_t* buffer;       // the DPX samples: rows of world->width pixels
    int64_t rowBytes;      // bytes from one buffer row to the next
    int32_t descriptor;    // component order of the buffer (plugin_common/channel_layout.h)
    PF_EffectWorld* world; // the host world; only read when toWorld is false
    bool toWorld;          // true: buffer to world (import); false: world to buffer (export)
};

// Converts world->height rows. 8-bit buffer samples go with ARGB32 worlds and
// 16-bit ones (full range, native order) with ARGB64 worlds; any other format
// converts nothing. A grey buffer fills red with full alpha. -1 for a
// descriptor the host cannot show; otherwise the iteration's result: 0, or
// the abort check's answer.
A_Err convertRows(HostSuites& suites, const RowConversionContext& context);

// Fills `destination` from `source` of any two depths: a copy when the
// formats agree (the host scales), else a conversion into the destination, or
// into a world of the source's size that is then copied (scaled). Refuses
// formats it does not know with PF_Err_BAD_CALLBACK_PARAM; a world the host
// will not make ends it with the host's error, nothing drawn.
A_Err convertWorld(HostSuites& suites, const PF_EffectWorld& source, PF_EffectWorld& destination);

// Copies red into green and blue in every pixel of an 8, 16-bit or float world.
A_Err spreadRedChannel(HostSuites& suites, PF_EffectWorld& world);

}  // namespace kestrix::aftereffects
