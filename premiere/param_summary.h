// The three lines that sum up the export settings, such as "1920x1080, 24
// fps, No Alpha" and "10-bit, Fill Method A".
#pragma once

#include <string>

#include "premiere/export_instance_data.h"
#include "premiere/export_settings.h"
#include "sdk/premiere/exporter_param_records.h"

namespace kestrix::premiere {

struct ParamSummary {
    std::string video;
    std::string audio;    // always empty: no audio is exported
    std::string bitRate;
};

// T is the host's ticks per second, to recognise the frame rate.
ParamSummary summarise(const ExportSettings& settings, PrTime ticksPerSecond);

// exSelGetParamSummary: the lines of multi-group 0 in UTF-16. Result 0.
prMALError fillParamSummary(const ExportInstanceData& data, exParamSummaryRec& record);

}  // namespace kestrix::premiere
