// The host's questions about the chosen settings: the output settings with
// their bit rate, and whether to export a still sequence.
#pragma once

#include <cstdint>

#include "premiere/export_instance_data.h"
#include "premiere/export_settings.h"
#include "sdk/premiere/exporter_query_records.h"

namespace kestrix::premiere {

// Kilobits per second, in single precision in this order: f = T / frame
// ticks; bytes per second = f x width x height x channels x bit depth x 0.125,
// truncated; then bytes x 8 / 1024, rounded down. 0 when the frame ticks or T
// are not positive or the product is not positive; the largest 32-bit value
// when it is larger.
csSDK_uint32 bitRateKilobits(const ExportSettings& settings, PrTime ticksPerSecond);

prMALError queryOutputSettings(const ExportInstanceData& data, exQueryOutputSettingsRec& record);
prMALError queryStillSequence(const ExportInstanceData& data, exQueryStillSequenceRec& record);

}  // namespace kestrix::premiere
