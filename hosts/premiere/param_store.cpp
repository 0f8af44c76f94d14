/*
 * Holds exporter parameters in memory, grouped by multi-group index, and converts their values to
 * and from text. The suite operations share one path: check the index, copy the incoming strings,
 * look up the parameter or group, and write only once these checks have passed, so a refused call
 * leaves the store as it was. A multi-group has to exist before groups can go into it, and a group
 * before its parameters. Storing a value through change() does not judge it; userMayChoose is a
 * separate test that the caller runs first when the value comes from the user.
 */
#include "hosts/premiere/param_store.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "hosts/premiere/record_text.h"
#include "sdk/premiere/exporter_param_records.h"

namespace kestrix::host::premiere {

namespace {

// Names are at most 255 UTF-16 units; identifiers at most 255 bytes.
constexpr size_t kNameUnits = 256;

// Emptiness is refused here because identifiers are lookup keys; nameOf has no such test, since a
// name is only shown.
bool identifierOf(const char* text, std::string& out, std::string& why) {
    if (!terminatedText(text, kPrMaxParamIdentifier, out) || out.empty()) {
        why = text ? "an identifier that is empty or longer than 255 bytes" : "a null identifier";
        return false;
    }
    return true;
}

bool nameOf(const prUTF16Char* text, std::string& out, std::string& why) {
    if (!terminatedText(text, kNameUnits, out)) {
        why = text ? "a name longer than 255 UTF-16 units" : "a null name";
        return false;
    }
    return true;
}

// addParam turns other types away, so for parameters added through it the default branches of
// sameValue, valueText and valueFromText mean exParamType_int.
bool knownType(exParamType type) {
    return type == exParamType_bool || type == exParamType_int || type == exParamType_ticksFrameRate ||
           type == exParamType_ratio;
}

// a < b for ratios with positive denominators.
int compareRatio(const exRatioValue& a, const exRatioValue& b) {
    // Cross-multiplying avoids division and rounding, and the 64-bit product of two 32-bit terms
    // cannot overflow. For 10/11 against 1/1 it compares 10 * 1 with 1 * 11 and returns -1. A
    // negative denominator would flip the result, so callers test denominators first.
    const int64_t left = int64_t(a.numerator) * b.denominator;
    const int64_t right = int64_t(b.numerator) * a.denominator;
    return left < right ? -1 : left > right ? 1 : 0;
}

// The whole text must be a number: "12x" fails because end stops at the x. As strtoll does, it
// accepts leading white space and a sign.
bool parseInteger(const std::string& text, int64_t& out) {
    // Without this test an empty text would pass as 0, because strtoll would leave end on the
    // terminator.
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not reset it on success, so a stale error would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end) return false;
    out = v;
    return true;
}

// Goes through 64 bits so that 2147483648 is refused instead of wrapping to a negative number. On
// failure out keeps its value.
bool parseInt32(const std::string& text, int32_t& out) {
    int64_t v = 0;
    if (!parseInteger(text, v) || v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

}  // namespace

exOneParamValueRec paramInt(int32_t value) {
    exOneParamValueRec v{};
    v.intValue = value;
    return v;
}

// Booleans travel in intValue, which is where valueText and userMayChoose read them.
exOneParamValueRec paramBool(bool value) { return paramInt(value ? 1 : 0); }

exOneParamValueRec paramRatio(int32_t numerator, int32_t denominator) {
    exOneParamValueRec v{};
    v.ratioValue.numerator = numerator;
    v.ratioValue.denominator = denominator;
    return v;
}

exOneParamValueRec paramTicks(int64_t ticksPerFrame) {
    exOneParamValueRec v{};
    v.timeValue = ticksPerFrame;
    return v;
}

// Ratios are compared term by term, not by size: 1/1 and 2/2 are different values here, although
// compareRatio would call them equal. A listed ratio is therefore matched only in the exact form
// in which it was added.
bool sameValue(exParamType type, const exOneParamValueRec& a, const exOneParamValueRec& b) {
    switch (type) {
    case exParamType_ratio:
        return a.ratioValue.numerator == b.ratioValue.numerator && a.ratioValue.denominator == b.ratioValue.denominator;
    case exParamType_ticksFrameRate: return a.timeValue == b.timeValue;
    default: return a.intValue == b.intValue;
    }
}

std::string valueText(const Param& param, const exOneParamValueRec& value) {
    switch (param.type) {
    case exParamType_bool: return value.intValue ? "true" : "false";
    // The ratio is written as stored, without reducing it, so that 20/22 comes back from
    // valueFromText as 20/22.
    case exParamType_ratio:
        return std::to_string(value.ratioValue.numerator) + "/" + std::to_string(value.ratioValue.denominator);
    case exParamType_ticksFrameRate: return std::to_string(value.timeValue);
    default: return std::to_string(value.intValue);
    }
}

// Only decides what the text means; a number that is absent from the list or outside the range
// still succeeds here and is left to userMayChoose. On failure *value is untouched, and why may be
// null.
bool valueFromText(const Param& param, const std::string& text, exOneParamValueRec* value, std::string* why) {
    // Labels go first, so a label that looks like a number wins: with the label "24" on a tick
    // value of 1000, the text "24" gives 1000. Of equal labels, the one added first is taken.
    for (const ConstrainedValue& c : param.constrained) {
        if (c.label == text) {
            *value = c.value;
            return true;
        }
    }
    bool ok = false;
    exOneParamValueRec v{};
    switch (param.type) {
    case exParamType_bool:
        if (text == "true" || text == "on" || text == "1") v = paramBool(true), ok = true;
        else if (text == "false" || text == "off" || text == "0") v = paramBool(false), ok = true;
        break;
    case exParamType_ratio: {
        const size_t slash = text.find('/');
        int32_t n = 0, d = 1;
        // Without a slash the text is a whole number over 1, so "30" becomes 30/1, while
        // "30000/1001" is split in two. "30/" fails on its empty right side and "1/2/3" on the
        // second slash. A zero or negative denominator passes here and is refused in
        // userMayChoose.
        ok = slash == std::string::npos ? parseInt32(text, n)
                                        : parseInt32(text.substr(0, slash), n) && parseInt32(text.substr(slash + 1), d);
        v = paramRatio(n, d);
        break;
    }
    case exParamType_ticksFrameRate: {
        int64_t t = 0;
        ok = parseInteger(text, t);
        v = paramTicks(t);
        break;
    }
    default: {
        int32_t n = 0;
        ok = parseInt32(text, n);
        v = paramInt(n);
        break;
    }
    }
    if (!ok) {
        if (why) *why = "\"" + text + "\" is not a value of " + param.identifier;
        return false;
    }
    *value = v;
    return true;
}

// Indexes start at 0 again afterwards, and pointers obtained earlier from find or findGroup no
// longer point at anything.
void ParamStore::clear() {
    multiGroups_.clear();
    version_ = 0;
    versionSet_ = false;
}

// Several operations call this only for its check and its message, because find and findGroup
// return null for a bad index without giving a reason.
MultiGroup* ParamStore::multiGroup(csSDK_int32 index, std::string& why) {
    if (index < 0 || size_t(index) >= multiGroups_.size()) {
        why = "multi-group " + std::to_string(index) + " does not exist";
        return nullptr;
    }
    return &multiGroups_[size_t(index)];
}

const MultiGroup* ParamStore::multiGroup(csSDK_int32 index, std::string& why) const {
    // The cast only reuses the lookup: the other overload changes nothing in the store, and the
    // result leaves as const again.
    return const_cast<ParamStore*>(this)->multiGroup(index, why);
}

// Groups and parameters share one set of identifiers within a multi-group, because setName takes a
// bare identifier and looks at parameters first; a group with the same identifier could never be
// renamed. The same identifier may appear in another multi-group.
bool ParamStore::unused(const std::string& identifier, csSDK_int32 index, std::string& why) const {
    if (!findGroup(identifier, index) && !find(identifier, index)) return true;
    why = "identifier \"" + identifier + "\" is already used";
    return false;
}

prSuiteError ParamStore::addMultiGroup(csSDK_int32* index) {
    if (!index) return suiteError_InvalidParms;
    MultiGroup group;
    // The top group is made along with the multi-group, so the first addParamGroup or addParam
    // already has a parent to name.
    group.groups.push_back(ParamGroup{ADBETopParamGroup, "", "", false, false, false});
    multiGroups_.push_back(std::move(group));
    *index = static_cast<csSDK_int32>(multiGroups_.size() - 1);
    return suiteError_NoError;
}

prSuiteError ParamStore::addParamGroup(csSDK_int32 index, const char* parent, const char* identifier,
                                       const prUTF16Char* name, prBool hidden, prBool collapsed, prBool disabled,
                                       std::string& why) {
    MultiGroup* mg = multiGroup(index, why);
    std::string parentId, id, label;
    if (!mg || !identifierOf(parent, parentId, why) || !identifierOf(identifier, id, why) || !nameOf(name, label, why))
        return suiteError_InvalidParms;
    // The parent must already be stored, so parents precede their children in the list, and a
    // group cannot name itself or a later group as its parent.
    if (!findGroup(parentId, index)) {
        why = "parent group \"" + parentId + "\" does not exist";
        return suiteError_InvalidParms;
    }
    if (!unused(id, index, why)) return suiteError_InvalidParms;
    mg->groups.push_back(ParamGroup{id, parentId, label, hidden != 0, collapsed != 0, disabled != 0});
    return suiteError_NoError;
}

prSuiteError ParamStore::addParam(csSDK_int32 index, const char* group, const exNewParamInfo* info, std::string& why) {
    MultiGroup* mg = multiGroup(index, why);
    std::string groupId, id;
    if (!mg || !identifierOf(group, groupId, why)) return suiteError_InvalidParms;
    // This has to come before info->identifier is read below.
    if (!info) {
        why = "a null parameter record";
        return suiteError_InvalidParms;
    }
    if (!identifierOf(info->identifier, id, why)) return suiteError_InvalidParms;
    if (!findGroup(groupId, index)) {
        why = "group \"" + groupId + "\" does not exist";
        return suiteError_InvalidParms;
    }
    if (!unused(id, index, why)) return suiteError_InvalidParms;
    if (!knownType(info->paramType)) {
        why = "parameter \"" + id + "\" of unknown type " + std::to_string(info->paramType);
        return suiteError_InvalidParms;
    }
    Param p;
    p.identifier = id;
    p.group = groupId;
    p.type = info->paramType;
    p.flags = info->flags;
    p.values = info->paramValues;
    // Growing the vector may move its elements, so a Param pointer kept from an earlier find may
    // be invalid after this call.
    mg->params.push_back(std::move(p));
    return suiteError_NoError;
}

// The flag is kept apart from the number so that a version explicitly set to 0 can be told from
// one never set.
prSuiteError ParamStore::setParamsVersion(csSDK_int32 version) {
    version_ = version;
    versionSet_ = true;
    return suiteError_NoError;
}

// Before any setParamsVersion call this succeeds and gives 0; versionSet() tells the two cases
// apart.
prSuiteError ParamStore::getParamsVersion(csSDK_int32* version, std::string& why) const {
    if (!version) {
        why = "a null version";
        return suiteError_InvalidParms;
    }
    *version = version_;
    return suiteError_NoError;
}

prSuiteError ParamStore::setName(csSDK_int32 index, const char* identifier, const prUTF16Char* name, std::string& why) {
    std::string id, label;
    if (!multiGroup(index, why) || !identifierOf(identifier, id, why) || !nameOf(name, label, why))
        return suiteError_InvalidParms;
    if (Param* p = find(id, index)) {
        p->name = label;
        return suiteError_NoError;
    }
    // The index was checked above. The loop is written out because findGroup gives only const
    // access, and the name must be written.
    for (ParamGroup& g : multiGroups_[size_t(index)].groups) {
        if (g.identifier == id) {
            g.name = label;
            return suiteError_NoError;
        }
    }
    why = "no parameter or group \"" + id + "\"";
    return suiteError_InvalidParms;
}

prSuiteError ParamStore::clearConstrained(csSDK_int32 index, const char* identifier, std::string& why) {
    std::string id;
    if (!multiGroup(index, why) || !identifierOf(identifier, id, why)) return suiteError_InvalidParms;
    Param* p = find(id, index);
    if (!p) {
        why = "no parameter \"" + id + "\"";
        return suiteError_InvalidParms;
    }
    // With the list empty, userMayChoose falls back to the range; the current value stays as it
    // is.
    p->constrained.clear();
    return suiteError_NoError;
}

prSuiteError ParamStore::addConstrained(csSDK_int32 index, const char* identifier, const exOneParamValueRec* value,
                                        const prUTF16Char* label, std::string& why) {
    std::string id, text;
    if (!multiGroup(index, why) || !identifierOf(identifier, id, why) || !nameOf(label, text, why))
        return suiteError_InvalidParms;
    Param* p = find(id, index);
    if (!p || !value) {
        why = p ? "a null value" : "no parameter \"" + id + "\"";
        return suiteError_InvalidParms;
    }
    // Neither the value nor the label is compared with those already listed, so duplicates are
    // kept, and the value is not held against the range.
    p->constrained.push_back(ConstrainedValue{*value, text});
    return suiteError_NoError;
}

prSuiteError ParamStore::get(csSDK_int32 index, const char* identifier, exParamValues* out, std::string& why) const {
    std::string id;
    if (!multiGroup(index, why) || !identifierOf(identifier, id, why)) return suiteError_InvalidParms;
    const Param* p = find(id, index);
    if (!p || !out) {
        why = p ? "a null value record" : "no parameter \"" + id + "\"";
        return suiteError_InvalidParms;
    }
    *out = p->values;
    return suiteError_NoError;
}

prSuiteError ParamStore::change(csSDK_int32 index, const char* identifier, const exParamValues* in, std::string& why) {
    std::string id;
    if (!multiGroup(index, why) || !identifierOf(identifier, id, why)) return suiteError_InvalidParms;
    Param* p = find(id, index);
    if (!p || !in) {
        why = p ? "a null value record" : "no parameter \"" + id + "\"";
        return suiteError_InvalidParms;
    }
    // The whole record is replaced, including the range and the hidden and disabled flags. A
    // caller that means to alter one field should fetch the record with get, edit it and pass it
    // back. The list of offered values is stored separately and survives.
    p->values = *in;
    return suiteError_NoError;
}

const Param* ParamStore::find(const std::string& identifier, int32_t index) const {
    return const_cast<ParamStore*>(this)->find(identifier, index);
}

// The pointer refers to an element of the multi-group's vector, so use it before the next addParam
// or clear.
Param* ParamStore::find(const std::string& identifier, int32_t index) {
    if (index < 0 || size_t(index) >= multiGroups_.size()) return nullptr;
    for (Param& p : multiGroups_[size_t(index)].params)
        if (p.identifier == identifier) return &p;
    return nullptr;
}

const ParamGroup* ParamStore::findGroup(const std::string& identifier, int32_t index) const {
    if (index < 0 || size_t(index) >= multiGroups_.size()) return nullptr;
    for (const ParamGroup& g : multiGroups_[size_t(index)].groups)
        if (g.identifier == identifier) return &g;
    return nullptr;
}

// The checks run from state to form to choice, and the first that fails supplies the reason. A
// parameter with a list is judged by the list alone, so a listed value outside the range is
// accepted.
bool ParamStore::userMayChoose(const Param& param, const exOneParamValueRec& value, std::string* why) {
    auto refuse = [&](const std::string& reason) {
        if (why) *why = param.identifier + ": " + reason;
        return false;
    };
    if (param.values.hidden) return refuse("the parameter is hidden");
    if (param.values.disabled) return refuse("the parameter is disabled");
    const std::string text = valueText(param, value);
    if (param.type == exParamType_bool && value.intValue != 0 && value.intValue != 1)
        return refuse(text + " is not a boolean");
    // Comes before the range check because compareRatio gives a correct order only for positive
    // denominators.
    if (param.type == exParamType_ratio && value.ratioValue.denominator <= 0)
        return refuse(text + " has no positive denominator");
    if (!param.constrained.empty()) {
        const bool listed = std::any_of(param.constrained.begin(), param.constrained.end(),
                                        [&](const ConstrainedValue& c) { return sameValue(param.type, c.value, value); });
        return listed ? true : refuse(text + " is not among the values offered");
    }
    const exParamValues& v = param.values;
    bool inside = true;
    switch (param.type) {
    case exParamType_int:
        // Both ends are included: with 1 to 10, 10 passes and 11 does not. Equal or reversed ends
        // mean no limit, so a range left at 0 to 0 admits 5.
        inside = v.rangeMin.intValue >= v.rangeMax.intValue ||
                 (v.rangeMin.intValue <= value.intValue && value.intValue <= v.rangeMax.intValue);
        break;
    case exParamType_ticksFrameRate:
        inside = v.rangeMin.timeValue >= v.rangeMax.timeValue ||
                 (v.rangeMin.timeValue <= value.timeValue && value.timeValue <= v.rangeMax.timeValue);
        break;
    case exParamType_ratio:
        // A bound without a positive denominator, as in a zeroed record, means no limit. For 1/2
        // to 2/1 and the value 10/11, the tests are 11 <= 20 and 10 <= 22, so it is accepted.
        inside = v.rangeMin.ratioValue.denominator <= 0 || v.rangeMax.ratioValue.denominator <= 0 ||
                 (compareRatio(v.rangeMin.ratioValue, value.ratioValue) <= 0 &&
                  compareRatio(value.ratioValue, v.rangeMax.ratioValue) <= 0);
        break;
    // Booleans need no range, since anything but 0 and 1 was refused above.
    default: break;
    }
    return inside ? true : refuse(text + " is outside the range");
}

}  // namespace kestrix::host::premiere
