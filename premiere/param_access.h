// The exporter's side of the Export Param Suite for one multi-group: adding
// groups and parameters from the tables, labels, value lists, and reading and
// changing values. Suite answers are not results of the selectors, so calls
// that fail are passed over; only reads say whether they worked.
#pragma once

#include "premiere/export_params.h"
#include "sdk/premiere/export_param_suite.h"

namespace kestrix::premiere {

exOneParamValueRec intValue(int32_t v);
exOneParamValueRec ratioValue(int32_t numerator, int32_t denominator);
exOneParamValueRec timeValue(PrTime ticks);

class ParamAccess {
public:
    ParamAccess(const PrSDKExportParamSuite& suite, csSDK_uint32 pluginID, csSDK_int32 multiGroup)
        : suite_(suite), id_(pluginID), group_(multiGroup) {}

    void addGroup(const GroupSpec& group) const;
    // The parameter of kParams with this identifier, with its default value,
    // range and state.
    void add(const char* identifier, const exParamValues& values) const;
    // The label of a parameter or group, from its table.
    void label(const char* identifier) const;
    void clearChoices(const char* identifier) const;
    void addChoice(const char* identifier, const exOneParamValueRec& value, const char* label) const;
    // False, with `values` zeroed, when the host cannot give the value.
    bool get(const char* identifier, exParamValues& values) const;
    void change(const char* identifier, const exParamValues& values) const;

private:
    const PrSDKExportParamSuite& suite_;
    csSDK_uint32 id_;
    csSDK_int32 group_;
};

}  // namespace kestrix::premiere
