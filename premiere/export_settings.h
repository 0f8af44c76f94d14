// The parameter values an export, the summary and the host's questions
// work from.
#pragma once

#include <cstdint>

#include "premiere/export_instance_data.h"
#include "sdk/premiere/export_param_types.h"

namespace kestrix::premiere {

struct ExportSettings {
    int32_t bitDepth;      // "DPXBitDepth"
    int32_t packing;       // "DPXPacking", used for 10 and 12 bits
    bool bigEndian;        // "DPXBigEndian"
    int32_t width;         // "ADBEVideoWidth"
    int32_t height;        // "ADBEVideoHeight"
    exRatioValue aspect;   // "ADBEVideoAspect"
    int32_t fieldType;     // "ADBEVideoFieldType"
    bool stillSequence;    // "ADBEStillSequence"
    PrTime frameTicks;     // "ADBEVideoFPS": ticks per frame
    bool alpha;            // "ADBEVideoAlpha"
};

// Reads multi-group `multiGroup`. False when the suite is missing or a value
// cannot be read; the values read so far stay, the others are 0.
bool readExportSettings(const ExportInstanceData& data, csSDK_uint32 pluginID, csSDK_int32 multiGroup,
                        ExportSettings& settings);

// Whether the settings describe a file the writer can make: a bit depth of 8,
// 10, 12 or 16, a packing of 0, 1 or 2 where it is used, a size of at least
// one pixel.
bool writable(const ExportSettings& settings);

// Samples per pixel written: 4 with alpha, else 3.
constexpr int channelsOf(const ExportSettings& settings) { return settings.alpha ? 4 : 3; }

// The packing written: the chosen one for 10 and 12 bits, 0 otherwise.
uint16_t packingWritten(const ExportSettings& settings);

}  // namespace kestrix::premiere
