// The host's parameter store: what the Export Param Suite refuses, and which values
// a user may choose.
#include <gtest/gtest.h>

#include <cstdio>

#include "hosts/premiere/param_store.h"

namespace {

namespace pr = kestrix::host::premiere;

// The record starts zeroed, so a parameter made here has no range, flags or value beyond its
// identifier and type. The copy is bounded by the size of the identifier array and is terminated,
// so a longer name would be cut, not written past the end.
exNewParamInfo newParam(const char* identifier, exParamType type) {
    exNewParamInfo p{};
    std::snprintf(p.identifier, sizeof p.identifier, "%s", identifier);
    p.paramType = type;
    return p;
}

TEST(ParamStore, RefusesWhatTheSuiteCannotTake) {
    pr::ParamStore store;
    // Starts at -1 so that the 0 checked below must have been written by addMultiGroup.
    csSDK_int32 group = -1;
    ASSERT_EQ(suiteError_NoError, store.addMultiGroup(&group));
    ASSERT_EQ(0, group);
    std::string why;
    ASSERT_EQ(suiteError_NoError, store.addParamGroup(0, ADBETopParamGroup, "G", u"Group", 0, 0, 0, why));
    // Both records are static because the table's lambdas use them without capturing. A lambda
    // with a capture would not convert to the plain function pointer that Call names.
    static const exNewParamInfo depth = newParam("Depth", exParamType_int);
    static const exNewParamInfo odd = newParam("Odd", 99);
    ASSERT_EQ(suiteError_NoError, store.addParam(0, "G", &depth, why));

    using Call = prSuiteError (*)(pr::ParamStore&, std::string&);
    // The rows share one store and none may change it, so their order does not matter. They rely
    // on the group G and the parameter Depth added above.
    const struct {
        Call call;
        const char* why;
    } cases[] = {
        {[](pr::ParamStore& s, std::string& w) { return s.addParamGroup(0, "Nowhere", "H", u"H", 0, 0, 0, w); },
         "parent group \"Nowhere\" does not exist"},
        {[](pr::ParamStore& s, std::string& w) { return s.addParamGroup(0, ADBETopParamGroup, "Depth", u"D", 0, 0, 0, w); },
         "already used"},
        {[](pr::ParamStore& s, std::string& w) {
             // 256 units is one more than the 255 named in the expected message, so this is the
             // shortest name that must be refused.
             const std::u16string name(256, u'x');
             return s.addParamGroup(0, ADBETopParamGroup, "L", name.c_str(), 0, 0, 0, w);
         },
         "longer than 255"},
        {[](pr::ParamStore& s, std::string& w) { return s.addParam(0, "G", &depth, w); }, "already used"},
        {[](pr::ParamStore& s, std::string& w) { return s.addParam(0, "Nowhere", &depth, w); }, "does not exist"},
        {[](pr::ParamStore& s, std::string& w) { return s.addParam(0, "G", &odd, w); }, "unknown type"},
        {[](pr::ParamStore& s, std::string& w) { return s.addParam(1, "G", &depth, w); }, "multi-group 1"},
        {[](pr::ParamStore& s, std::string& w) { return s.clearConstrained(0, "G", w); }, "no parameter"},
        {[](pr::ParamStore& s, std::string& w) { return s.setName(0, "Missing", u"M", w); }, "no parameter or group"},
    };
    // The nine rows share one error code, so the text in w is what shows that the intended check
    // refused the call. Matching a part of it leaves the rest of the wording free.
    for (const auto& c : cases) {
        std::string w;
        EXPECT_EQ(suiteError_InvalidParms, c.call(store, w)) << c.why;
        EXPECT_NE(std::string::npos, w.find(c.why)) << w;
    }
    // A refused call must leave nothing half added: the counts are still those from before the
    // table ran.
    ASSERT_EQ(1u, store.multiGroups().size());
    EXPECT_EQ(2u, store.multiGroups()[0].groups.size()) << "the top group and G";
    EXPECT_EQ(1u, store.multiGroups()[0].params.size());
}

TEST(ParamStore, UsersChooseListedValuesWithinRanges) {
    pr::Param ratio;
    ratio.identifier = "Aspect";
    ratio.type = exParamType_ratio;
    // The limits are compared as fractions: 9/10 is 0.9, just under 10/11 at about 0.909, and is
    // refused, while 10/11 itself is allowed. A zero denominator is refused too.
    ratio.values.rangeMin = pr::paramRatio(10, 11);
    ratio.values.rangeMax = pr::paramRatio(2, 1);
    pr::Param listed;
    listed.identifier = "Depth";
    listed.type = exParamType_int;
    listed.values.rangeMin = pr::paramInt(8);
    listed.values.rangeMax = pr::paramInt(16);
    // The list is narrower than the range: 12 lies between 8 and 16 but is not listed, so it must
    // be refused.
    listed.constrained = {{pr::paramInt(8), "8"}, {pr::paramInt(10), "10"}};
    pr::Param flag;
    flag.identifier = "Flag";
    flag.type = exParamType_bool;
    pr::Param disabled = listed;
    // The case below offers 8, which is both listed and in range, so the disabled flag alone can
    // cause the refusal.
    disabled.values.disabled = 1;

    const struct {
        const pr::Param* param;
        exOneParamValueRec value;
        bool allowed;
    } cases[] = {
        {&ratio, pr::paramRatio(1, 1), true},      {&ratio, pr::paramRatio(10, 11), true},
        {&ratio, pr::paramRatio(9, 10), false},    {&ratio, pr::paramRatio(5, 2), false},
        {&ratio, pr::paramRatio(1, 0), false},     {&listed, pr::paramInt(10), true},
        {&listed, pr::paramInt(12), false},        {&flag, pr::paramBool(true), true},
        {&flag, pr::paramInt(2), false},           {&disabled, pr::paramInt(8), false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(c.allowed, pr::ParamStore::userMayChoose(*c.param, c.value, &why))
            << c.param->identifier << " " << pr::valueText(*c.param, c.value) << ": " << why;
    }
}

TEST(ParamStore, ValuesFromTextPreferTheListsLabels) {
    pr::Param fps;
    fps.identifier = "FPS";
    fps.type = exParamType_ticksFrameRate;
    // The labels are frame rates and the values are ticks per frame. "24" matches a label and
    // gives 10000, while "8008" matches none and is read as a tick count.
    fps.constrained = {{pr::paramTicks(10010), "23.976"}, {pr::paramTicks(10000), "24"}};
    pr::Param ratio;
    ratio.identifier = "Aspect";
    ratio.type = exParamType_ratio;
    pr::Param flag;
    flag.identifier = "Flag";
    flag.type = exParamType_bool;
    const struct {
        const pr::Param* param;
        const char* text;
        bool ok;
        // The number form that valueText gives for the parsed value, not the label. It is empty
        // for the failing rows, where it is not compared.
        const char* back;
    } cases[] = {
        {&fps, "23.976", true, "10010"}, {&fps, "24", true, "10000"},  // a label, not 24 ticks
        {&fps, "8008", true, "8008"},    {&ratio, "768/702", true, "768/702"},
        {&ratio, "2", true, "2/1"},      {&ratio, "1/x", false, ""},
        {&flag, "on", true, "true"},     {&flag, "maybe", false, ""},
    };
    for (const auto& c : cases) {
        exOneParamValueRec v{};
        std::string why;
        ASSERT_EQ(c.ok, pr::valueFromText(*c.param, c.text, &v, &why)) << c.text << ": " << why;
        // After a failed parse v is not looked at, so the test sets no rule for what it then
        // holds.
        if (c.ok) {
            EXPECT_EQ(c.back, pr::valueText(*c.param, v)) << c.text;
        }
    }
}

}  // namespace
