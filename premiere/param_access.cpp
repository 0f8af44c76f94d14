/*
 * Wraps the host's parameter suite for one exporter and multi-group. Identifiers are looked up in
 * the parameter and group tables, and labels are converted to UTF-16 just for the call that passes
 * them. Each suite entry is tested before use, so one the host leaves null turns the call into a
 * no-op, or a failed read in get.
 */
#include "premiere/param_access.h"

#include <cstring>

#include "premiere/utf16_text.h"

namespace kestrix::premiere {

exOneParamValueRec intValue(int32_t v) {
    exOneParamValueRec value{};
    value.intValue = v;
    return value;
}

exOneParamValueRec ratioValue(int32_t numerator, int32_t denominator) {
    exOneParamValueRec value{};
    value.ratioValue.numerator = numerator;
    value.ratioValue.denominator = denominator;
    return value;
}

exOneParamValueRec timeValue(PrTime ticks) {
    exOneParamValueRec value{};
    value.timeValue = ticks;
    return value;
}

void ParamAccess::addGroup(const GroupSpec& g) const {
    if (suite_.AddParamGroup)
        suite_.AddParamGroup(id_, group_, g.parent, g.identifier, Utf16Label(g.label).get(), 0, 0, 0);
}

void ParamAccess::add(const char* identifier, const exParamValues& values) const {
    const ParamSpec* spec = findParam(identifier);
    if (!spec || !suite_.AddParam) return;
    exNewParamInfo info{};
    // Copies at most size - 1 bytes into the zeroed record, so the identifier stays terminated
    // even when it is cut.
    std::strncpy(info.identifier, spec->identifier, sizeof info.identifier - 1);
    info.paramType = spec->type;
    info.flags = exParamFlag_none;
    info.paramValues = values;
    suite_.AddParam(id_, group_, spec->group, &info);
}

void ParamAccess::label(const char* identifier) const {
    // Parameters are searched before groups, so a parameter wins if both tables hold the
    // identifier; one found in neither leaves the host untouched.
    const ParamSpec* param = findParam(identifier);
    const GroupSpec* group = param ? nullptr : findGroup(identifier);
    const char* text = param ? param->label : group ? group->label : nullptr;
    if (text && suite_.SetParamName) suite_.SetParamName(id_, group_, identifier, Utf16Label(text).get());
}

void ParamAccess::clearChoices(const char* identifier) const {
    if (suite_.ClearConstrainedValues) suite_.ClearConstrainedValues(id_, group_, identifier);
}

void ParamAccess::addChoice(const char* identifier, const exOneParamValueRec& value, const char* text) const {
    if (suite_.AddConstrainedValuePair)
        suite_.AddConstrainedValuePair(id_, group_, identifier, &value, Utf16Label(text).get());
}

bool ParamAccess::get(const char* identifier, exParamValues& values) const {
    values = exParamValues{};
    if (suite_.GetParamValue && suite_.GetParamValue(id_, group_, identifier, &values) == suiteError_NoError)
        return true;
    // Zeroed again because the host may have written part of the record before it reported
    // failure.
    values = exParamValues{};
    return false;
}

void ParamAccess::change(const char* identifier, const exParamValues& values) const {
    if (suite_.ChangeParam) suite_.ChangeParam(id_, group_, identifier, &values);
}

}  // namespace kestrix::premiere
