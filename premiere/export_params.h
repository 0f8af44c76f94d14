// The exporter's parameters: the groups, the parameters in creation order
// with their labels and types, and the value lists. The values live in the
// host; every call after the first works on multi-group 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "premiere/export_instance_data.h"
#include "sdk/premiere/export_param_types.h"
#include "sdk/premiere/exporter_param_records.h"

namespace kestrix::premiere {

constexpr csSDK_int32 kMultiGroup = 0;
constexpr csSDK_int32 kParamsVersion = 1;

// Our own identifiers; the others are the host's (export_param_types.h).
inline constexpr char kDpxSettingsGroup[] = "DPXSettingsGroup";
inline constexpr char kDpxBitDepth[] = "DPXBitDepth";
inline constexpr char kDpxPacking[] = "DPXPacking";
inline constexpr char kDpxBigEndian[] = "DPXBigEndian";

struct GroupSpec {
    const char* identifier;
    const char* parent;
    const char* label;
};

inline constexpr GroupSpec kGroups[] = {
    {ADBEVideoTabGroup, ADBETopParamGroup, "Video Tab"},
    {kDpxSettingsGroup, ADBEVideoTabGroup, "DPX Settings"},
    {ADBEBasicVideoGroup, ADBEVideoTabGroup, "Image Settings"},
};

struct ParamSpec {
    const char* identifier;
    const char* group;
    const char* label;
    exParamType type;
};

inline constexpr ParamSpec kParams[] = {
    {kDpxBitDepth, kDpxSettingsGroup, "Bit Depth", exParamType_int},
    {kDpxPacking, kDpxSettingsGroup, "Packing", exParamType_int},
    {kDpxBigEndian, kDpxSettingsGroup, "Big Endian", exParamType_bool},
    {ADBEVideoWidth, ADBEBasicVideoGroup, "Width", exParamType_int},
    {ADBEVideoHeight, ADBEBasicVideoGroup, "Height", exParamType_int},
    {ADBEVideoAspect, ADBEBasicVideoGroup, "Pixel Aspect Ratio", exParamType_ratio},
    {ADBEVideoFieldType, ADBEBasicVideoGroup, "Field Type", exParamType_int},
    {ADBEStillSequence, ADBEBasicVideoGroup, "Render to Sequence", exParamType_bool},
    {ADBEVideoFPS, ADBEBasicVideoGroup, "Frame Rate", exParamType_ticksFrameRate},
    {ADBEVideoAlpha, ADBEBasicVideoGroup, "Include Alpha Channel", exParamType_bool},
};

// The entry of kParams or kGroups with this identifier; null when none.
const ParamSpec* findParam(const char* identifier);
const GroupSpec* findGroup(const char* identifier);

struct IntChoice {
    int32_t value;
    const char* label;
};

inline constexpr IntChoice kBitDepths[] = {{8, "8"}, {10, "10"}, {12, "12"}, {16, "16"}};
inline constexpr IntChoice kFieldTypes[] = {
    {prFieldsUpperFirst, "Upper First"}, {prFieldsLowerFirst, "Lower First"}, {prFieldsNone, "None"}};

constexpr int32_t kMinBitDepth = 8;
constexpr int32_t kMaxBitDepth = 16;
constexpr int32_t kDefaultBitDepth = 10;
constexpr int32_t kDefaultPacking = 1;  // Fill Method A
constexpr int32_t kMinSide = 16;
constexpr int32_t kMaxSide = 8192;
constexpr int32_t kDefaultWidth = 2048;   // when the source has none
constexpr int32_t kDefaultHeight = 1556;

// Whether a bit depth has a packing to choose (10 and 12 bits).
constexpr bool depthHasPacking(int32_t bitDepth) { return bitDepth == 10 || bitDepth == 12; }

// The selectors. Each returns 0 whatever the suites answer.
prMALError generateDefaultParams(ExportInstanceData& data, const exGenerateDefaultParamRec& record);
prMALError postProcessParams(ExportInstanceData& data, const exPostProcessParamsRec& record);
prMALError validateParamChanged(ExportInstanceData& data, const exParamChangedRec& record);

}  // namespace kestrix::premiere
