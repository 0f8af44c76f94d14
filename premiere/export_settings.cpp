/*
 * Turns the host's parameter values into one ExportSettings record and judges whether that record
 * can be written. readExportSettings fills the record through ParamAccess; writable and
 * packingWritten then work on the record alone, without asking the host. Both go by
 * depthHasPacking, so a packing is checked exactly where it is used.
 */
#include "premiere/export_settings.h"

#include "plugin_common/packing_names.h"
#include "premiere/export_params.h"
#include "premiere/param_access.h"

namespace kestrix::premiere {

bool readExportSettings(const ExportInstanceData& data, csSDK_uint32 pluginID, csSDK_int32 multiGroup,
                        ExportSettings& settings) {
    settings = ExportSettings{};
    if (!data.exportParamSuite) return false;
    const ParamAccess params(*data.exportParamSuite, pluginID, multiGroup);
    exParamValues v;
    bool all = true;
    auto read = [&](const char* identifier) {
        const bool got = params.get(identifier, v);
        // One failed read makes the result false for good, yet the remaining values are still
        // read.
        all = all && got;
        return v.value;
    };
    settings.bitDepth = read(kDpxBitDepth).intValue;
    settings.packing = read(kDpxPacking).intValue;
    settings.bigEndian = read(kDpxBigEndian).intValue != 0;
    settings.width = read(ADBEVideoWidth).intValue;
    settings.height = read(ADBEVideoHeight).intValue;
    settings.aspect = read(ADBEVideoAspect).ratioValue;
    settings.fieldType = read(ADBEVideoFieldType).intValue;
    settings.stillSequence = read(ADBEStillSequence).intValue != 0;
    settings.frameTicks = read(ADBEVideoFPS).timeValue;
    settings.alpha = read(ADBEVideoAlpha).intValue != 0;
    return all;
}

bool writable(const ExportSettings& settings) {
    bool depthKnown = false;
    for (const IntChoice& depth : kBitDepths) depthKnown = depthKnown || depth.value == settings.bitDepth;
    if (!depthKnown) return false;
    // A packing of 7 is refused at 10 bits but ignored at 8 or 16, where packingWritten gives 0
    // anyway.
    if (depthHasPacking(settings.bitDepth) &&
        (settings.packing < 0 || static_cast<size_t>(settings.packing) >= plugin::kPackingCount))
        return false;
    return settings.width > 0 && settings.height > 0;
}

uint16_t packingWritten(const ExportSettings& settings) {
    return depthHasPacking(settings.bitDepth) ? static_cast<uint16_t>(settings.packing) : 0;
}

}  // namespace kestrix::premiere
