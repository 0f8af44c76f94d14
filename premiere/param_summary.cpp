/*
 * Turns the export settings into the host's summary lines. fillParamSummary reads the settings,
 * summarise builds the text, and copyUtf16 writes it into the record's fixed-size fields.
 */
#include "premiere/param_summary.h"

#include "plugin_common/packing_names.h"
#include "premiere/export_params.h"
#include "premiere/frame_rates.h"
#include "premiere/utf16_text.h"
#include "sdk/premiere/exporter_results.h"

namespace kestrix::premiere {

// A recognised rate is shown for a still sequence; a single frame says so.
ParamSummary summarise(const ExportSettings& settings, PrTime ticksPerSecond) {
    ParamSummary summary;
    summary.video = std::to_string(settings.width) + "x" + std::to_string(settings.height);
    // Null when no known rate matches; a still sequence then shows its size and alpha with no rate
    // between them.
    const FrameRate* rate = recogniseFrameRate(settings.frameTicks, ticksPerSecond);
    if (!settings.stillSequence) summary.video += ", Single Frame";
    else if (rate) summary.video += std::string(", ") + rate->shortLabel + " fps";
    summary.video += settings.alpha ? ", Alpha" : ", No Alpha";

    summary.bitRate = std::to_string(settings.bitDepth) + "-bit";
    // Packing is named only for depths that have one, whatever value the settings still hold.
    if (depthHasPacking(settings.bitDepth))
        summary.bitRate += std::string(", ") + plugin::packingName(static_cast<uint32_t>(settings.packing));
    if (settings.bigEndian) summary.bitRate += ", Big Endian";
    return summary;
}

prMALError fillParamSummary(const ExportInstanceData& data, exParamSummaryRec& record) {
    ExportSettings settings;
    // Settings that cannot be read leave the record as the host passed it, and the selector still
    // reports success.
    if (!readExportSettings(data, record.exporterPluginID, kMultiGroup, settings)) return exportReturn_ErrNone;
    const ParamSummary summary = summarise(settings, ticksPerSecond(data));
    copyUtf16(summary.video, record.videoSummary);
    copyUtf16(summary.audio, record.audioSummary);
    copyUtf16(summary.bitRate, record.bitrateSummary);
    return exportReturn_ErrNone;
}

}  // namespace kestrix::premiere
