// The exporter parameters the simulated Premiere keeps: multi-groups of groups and
// parameters, built and changed by the plug-in through the Export Param Suite and
// changed by the user through the host. Values live here, not in the plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/premiere/export_param_types.h"

namespace kestrix::host::premiere {

struct ConstrainedValue {
    exOneParamValueRec value{};
    std::string label;  // UTF-8
};

struct ParamGroup {
    std::string identifier;
    std::string parent;  // empty for the top group
    std::string name;    // UTF-8
    bool hidden = false;
    bool collapsed = false;
    bool disabled = false;
};

struct Param {
    std::string identifier;
    std::string group;
    std::string name;    // UTF-8; empty until the plug-in names it
    exParamType type = 0;
    exParamFlags flags = 0;
    exParamValues values{};
    std::vector<ConstrainedValue> constrained;  // in the order added
};

struct MultiGroup {
    std::vector<ParamGroup> groups;  // ADBETopParamGroup first, then in creation order
    std::vector<Param> params;       // in creation order
};

// Values as the exporter interface carries them.
exOneParamValueRec paramInt(int32_t value);
exOneParamValueRec paramBool(bool value);
exOneParamValueRec paramRatio(int32_t numerator, int32_t denominator);
exOneParamValueRec paramTicks(int64_t ticksPerFrame);

// Whether two values of a parameter type are the same value.
bool sameValue(exParamType type, const exOneParamValueRec& a, const exOneParamValueRec& b);
// "12", "true", "10/11", "8475667" (ticks); a listed value's label first.
std::string valueText(const Param& param, const exOneParamValueRec& value);
// The reverse of valueText: a listed value's label, or the value written as above
// ("on"/"off" and "1"/"0" also for booleans). False with `why` when it is neither.
bool valueFromText(const Param& param, const std::string& text, exOneParamValueRec* value, std::string* why);

class ParamStore {
public:
    void clear();

    // The Export Param Suite's operations. A refusal gives a suite error and `why`.
    prSuiteError addMultiGroup(csSDK_int32* index);
    prSuiteError addParamGroup(csSDK_int32 multiGroup, const char* parent, const char* identifier,
                               const prUTF16Char* name, prBool hidden, prBool collapsed, prBool disabled,
                               std::string& why);
    prSuiteError addParam(csSDK_int32 multiGroup, const char* group, const exNewParamInfo* info, std::string& why);
    prSuiteError setParamsVersion(csSDK_int32 version);
    prSuiteError getParamsVersion(csSDK_int32* version, std::string& why) const;
    // For a parameter or a group.
    prSuiteError setName(csSDK_int32 multiGroup, const char* identifier, const prUTF16Char* name, std::string& why);
    prSuiteError clearConstrained(csSDK_int32 multiGroup, const char* identifier, std::string& why);
    prSuiteError addConstrained(csSDK_int32 multiGroup, const char* identifier, const exOneParamValueRec* value,
                                const prUTF16Char* label, std::string& why);
    prSuiteError get(csSDK_int32 multiGroup, const char* identifier, exParamValues* out, std::string& why) const;
    prSuiteError change(csSDK_int32 multiGroup, const char* identifier, const exParamValues* in, std::string& why);

    const std::vector<MultiGroup>& multiGroups() const { return multiGroups_; }
    const Param* find(const std::string& identifier, int32_t multiGroup = 0) const;
    Param* find(const std::string& identifier, int32_t multiGroup = 0);
    const ParamGroup* findGroup(const std::string& identifier, int32_t multiGroup = 0) const;
    bool versionSet() const { return versionSet_; }
    int32_t version() const { return version_; }

    // Whether the user may choose `value`: not when the parameter is disabled or
    // hidden, or the value is not one offered (with a list) or outside the range (a
    // range whose minimum is not below its maximum counts as none).
    static bool userMayChoose(const Param& param, const exOneParamValueRec& value, std::string* why);

private:
    MultiGroup* multiGroup(csSDK_int32 index, std::string& why);
    const MultiGroup* multiGroup(csSDK_int32 index, std::string& why) const;
    // False with `why` when a group or parameter of the multi-group has the identifier.
    bool unused(const std::string& identifier, csSDK_int32 index, std::string& why) const;

    std::vector<MultiGroup> multiGroups_;
    int32_t version_ = 0;
    bool versionSet_ = false;
};

}  // namespace kestrix::host::premiere
