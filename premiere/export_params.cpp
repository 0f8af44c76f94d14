// Creating the parameters, and giving them their labels, value lists and
// ranges each time the settings are shown.
#include "premiere/export_params.h"

#include <cstring>

#include "plugin_common/packing_names.h"
#include "premiere/frame_rates.h"
#include "premiere/param_access.h"
#include "premiere/pixel_aspect_ratios.h"
#include "sdk/premiere/exporter_results.h"

namespace kestrix::premiere {

namespace {

// What the Export Info Suite says of the source, or zero.
exOneParamValueRec sourceInfo(const ExportInstanceData& data, csSDK_uint32 pluginID,
                              PrExportSourceInfoSelector key) {
    exParamValues answer{};
    const PrSDKExportInfoSuite* info = data.exportInfoSuite;
    // A missing suite, a missing function and a failed call all give the same zero, so a caller
    // cannot tell them from a source that reports 0; generateDefaultParams tests for it in the
    // size and the aspect.
    if (!info || !info->GetExportSourceInfo || info->GetExportSourceInfo(pluginID, key, &answer) != suiteError_NoError)
        return exOneParamValueRec{};
    return answer.value;
}

exParamValues plain(const exOneParamValueRec& value) {
    // Zero-initialised first, so the range and flags that a caller does not set are 0.
    exParamValues values{};
    values.value = value;
    return values;
}

exParamValues ranged(const exOneParamValueRec& value, const exOneParamValueRec& low, const exOneParamValueRec& high) {
    exParamValues values = plain(value);
    values.rangeMin = low;
    values.rangeMax = high;
    return values;
}

template <size_t N>
void offerInts(const ParamAccess& params, const char* identifier, const IntChoice (&choices)[N]) {
    // The parameters outlive one showing of the settings, so the old list goes first; otherwise
    // each showing would add the same entries again.
    params.clearChoices(identifier);
    for (const IntChoice& c : choices) params.addChoice(identifier, intValue(c.value), c.label);
}

void offerPackings(const ParamAccess& params) {
    params.clearChoices(kDpxPacking);
    // The loop index is the packing code itself, so kPackingNames must stay in code order: a
    // chosen value of 1 is the name at index 1.
    for (size_t code = 0; code < plugin::kPackingCount; ++code)
        params.addChoice(kDpxPacking, intValue(int32_t(code)), plugin::kPackingNames[code]);
}

void offerAspects(const ParamAccess& params) {
    params.clearChoices(ADBEVideoAspect);
    for (const PixelAspectRatio& r : kPixelAspectRatios)
        params.addChoice(ADBEVideoAspect, ratioValue(r.numerator, r.denominator), r.label);
}

void offerFrameRates(const ParamAccess& params, PrTime ticks) {
    params.clearChoices(ADBEVideoFPS);
    // The value comes from the same ticksPerFrame that recogniseFrameRate compares with, so a
    // chosen entry can be matched exactly. With 3000000 ticks per second, 29.97 gives 3000000 /
    // 30000 x 1001 = 100100.
    for (const FrameRate& rate : kFrameRates) params.addChoice(ADBEVideoFPS, timeValue(ticksPerFrame(rate, ticks)), rate.label);
}

// Reads the value, gives it the range and writes it back.
void rangeSide(const ParamAccess& params, const char* identifier) {
    params.label(identifier);
    exParamValues values;
    // Read first because the range and the value are written back together: without the current
    // value, the size already set would be lost.
    params.get(identifier, values);
    values.rangeMin = intValue(kMinSide);
    values.rangeMax = intValue(kMaxSide);
    params.change(identifier, values);
}

}  // namespace

// Returns a pointer into the constant table, valid for the program's life and not to be freed.
const ParamSpec* findParam(const char* identifier) {
    if (!identifier) return nullptr;
    for (const ParamSpec& p : kParams)
        if (std::strcmp(p.identifier, identifier) == 0) return &p;
    return nullptr;
}

const GroupSpec* findGroup(const char* identifier) {
    if (!identifier) return nullptr;
    for (const GroupSpec& g : kGroups)
        if (std::strcmp(g.identifier, identifier) == 0) return &g;
    return nullptr;
}

// Builds from the top down: the multi-group, its groups, then the parameters in them. Without a
// parameter suite nothing is created and the host still gets 0.
prMALError generateDefaultParams(ExportInstanceData& data, const exGenerateDefaultParamRec& record) {
    if (!data.exportParamSuite) return exportReturn_ErrNone;
    const csSDK_uint32 id = record.exporterPluginID;
    int32_t width = sourceInfo(data, id, kExportInfo_VideoWidth).intValue;
    int32_t height = sourceInfo(data, id, kExportInfo_VideoHeight).intValue;
    const int32_t aspectNum = sourceInfo(data, id, kExportInfo_PixelAspectNumerator).intValue;
    const int32_t aspectDen = sourceInfo(data, id, kExportInfo_PixelAspectDenominator).intValue;
    const int32_t fieldType = sourceInfo(data, id, kExportInfo_VideoFieldType).intValue;
    const PrTime frameTicks = sourceInfo(data, id, kExportInfo_VideoFrameRate).timeValue;
    // Each side is replaced on its own: a source reporting 1920 x 0 gives 1920 x 1556.
    if (width == 0) width = kDefaultWidth;
    if (height == 0) height = kDefaultHeight;
    // A source without a usable ratio gets square pixels.
    const bool aspectKnown = aspectNum > 0 && aspectDen > 0;

    const PrSDKExportParamSuite& suite = *data.exportParamSuite;
    csSDK_int32 created = 0;
    if (suite.AddMultiGroup) suite.AddMultiGroup(id, &created);
    const ParamAccess params(suite, id, kMultiGroup);
    // kGroups lists a parent before its children, so the video tab is added before the two groups
    // inside it.
    for (const GroupSpec& g : kGroups) params.addGroup(g);

    // The range admits values between the listed depths, such as 9; writable() refuses those, and
    // postProcessParams lists just 8, 10, 12 and 16.
    params.add(kDpxBitDepth, ranged(intValue(kDefaultBitDepth), intValue(kMinBitDepth), intValue(kMaxBitDepth)));
    params.add(kDpxPacking, plain(intValue(kDefaultPacking)));
    params.add(kDpxBigEndian, plain(intValue(0)));
    params.add(ADBEVideoWidth, ranged(intValue(width), intValue(kMinSide), intValue(kMaxSide)));
    params.add(ADBEVideoHeight, ranged(intValue(height), intValue(kMinSide), intValue(kMaxSide)));
    params.add(ADBEVideoAspect, ranged(aspectKnown ? ratioValue(aspectNum, aspectDen) : ratioValue(1, 1),
                                       ratioValue(kNarrowestAspect.numerator, kNarrowestAspect.denominator),
                                       ratioValue(kWidestAspect.numerator, kWidestAspect.denominator)));
    params.add(ADBEVideoFieldType, plain(intValue(fieldType)));
    params.add(ADBEStillSequence, plain(intValue(0)));
    // Counted in ticks per frame, so a larger value is a slower rate: the upper limit of one
    // second's ticks means one frame per second.
    exParamValues fps = ranged(timeValue(frameTicks), timeValue(1), timeValue(ticksPerSecond(data)));
    fps.disabled = 1;
    params.add(ADBEVideoFPS, fps);
    params.add(ADBEVideoAlpha, plain(intValue(0)));

    if (suite.SetParamsVersion) suite.SetParamsVersion(id, kParamsVersion);
    return exportReturn_ErrNone;
}

// Works on the parameters that generateDefaultParams made. It sets no new values; rangeSide
// rewrites the width and height with what it has just read.
prMALError postProcessParams(ExportInstanceData& data, const exPostProcessParamsRec& record) {
    if (!data.exportParamSuite) return exportReturn_ErrNone;
    const ParamAccess params(*data.exportParamSuite, record.exporterPluginID, kMultiGroup);
    params.label(kDpxSettingsGroup);
    params.label(kDpxBitDepth);
    offerInts(params, kDpxBitDepth, kBitDepths);
    params.label(kDpxPacking);
    offerPackings(params);
    params.label(kDpxBigEndian);
    params.label(ADBEBasicVideoGroup);
    rangeSide(params, ADBEVideoWidth);
    rangeSide(params, ADBEVideoHeight);
    params.label(ADBEVideoAspect);
    offerAspects(params);
    params.label(ADBEStillSequence);
    params.label(ADBEVideoFieldType);
    offerInts(params, ADBEVideoFieldType, kFieldTypes);
    params.label(ADBEVideoFPS);
    offerFrameRates(params, ticksPerSecond(data));
    params.label(ADBEVideoAlpha);
    return exportReturn_ErrNone;
}

}  // namespace kestrix::premiere
