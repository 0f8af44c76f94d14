/*
 * Answers the host's questions about an export from the parameters currently chosen. Both queries
 * read the settings afresh and copy them into the host's record; the output query also works out a
 * bit rate from them. Settings that cannot be read are not reported as an error: the query returns
 * success and leaves the remaining fields alone.
 */
#include "premiere/output_settings.h"

#include <cmath>
#include <limits>

#include "premiere/export_params.h"
#include "sdk/premiere/exporter_results.h"

namespace kestrix::premiere {

csSDK_uint32 bitRateKilobits(const ExportSettings& settings, PrTime ticksPerSecond) {
    if (settings.frameTicks <= 0 || ticksPerSecond <= 0) return 0;
    const float framesPerSecond = static_cast<float>(ticksPerSecond) / static_cast<float>(settings.frameTicks);
    // At exactly 24 frames a second, 1920 x 1080 with 3 channels of 10 bits gives 186624000 bytes,
    // and from that 1458000 kilobits.
    const float bytes = framesPerSecond * static_cast<float>(settings.width) * static_cast<float>(settings.height) *
                        static_cast<float>(channelsOf(settings)) * static_cast<float>(settings.bitDepth) * 0.125f;
    constexpr csSDK_uint32 kMax = std::numeric_limits<csSDK_uint32>::max();
    // Written as a negation so that a NaN, for which every comparison is false, also gives 0.
    if (!(bytes > 0.0f)) return 0;
    // Must come before the cast, because converting a float too large for the integer type is
    // undefined.
    if (bytes >= 9223372036854775808.0f) return kMax;  // 2^63: past any integer byte count
    const uint64_t kilobits = static_cast<uint64_t>(bytes) / 128;  // x 8 / 1024
    return kilobits > kMax ? kMax : static_cast<csSDK_uint32>(kilobits);
}

prMALError queryOutputSettings(const ExportInstanceData& data, exQueryOutputSettingsRec& record) {
    // Set first, so the host reads 0 on both early returns.
    record.outBitratePerSecond = 0;
    if (!record.inExportVideo) return exportReturn_ErrNone;
    ExportSettings settings;
    if (!readExportSettings(data, record.exporterPluginID, kMultiGroup, settings)) return exportReturn_ErrNone;
    record.outVideoWidth = settings.width;
    record.outVideoHeight = settings.height;
    record.outVideoFrameRate = settings.frameTicks;
    record.outVideoAspectNum = settings.aspect.numerator;
    record.outVideoAspectDen = settings.aspect.denominator;
    record.outVideoFieldType = settings.fieldType;
    record.outBitratePerSecond = bitRateKilobits(settings, ticksPerSecond(data));
    return exportReturn_ErrNone;
}

prMALError queryStillSequence(const ExportInstanceData& data, exQueryStillSequenceRec& record) {
    ExportSettings settings;
    // On failure both output fields keep whatever the host put there.
    if (!readExportSettings(data, record.exporterPluginID, kMultiGroup, settings)) return exportReturn_ErrNone;
    record.outIsStillSequence = settings.stillSequence ? 1 : 0;
    record.outFrameRate = settings.frameTicks;
    return exportReturn_ErrNone;
}

}  // namespace kestrix::premiere
