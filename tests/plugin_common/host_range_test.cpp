// The mapping between full-range and host 16-bit samples.
#include <gtest/gtest.h>

#include "plugin_common/host_range.h"

namespace {

using kestrix::plugin::fromHost16;
using kestrix::plugin::toHost16;

TEST(HostRange, ToHost16AtItsBoundaries) {
    const std::pair<uint16_t, uint16_t> cases[] = {
        {0, 0},         {1, 0},         {2, 1},         {32767, 16383}, {32768, 16384},
        {32769, 16385}, {32770, 16385}, {65533, 32767}, {65534, 32767}, {65535, 32768},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(toHost16(in), out) << in;
}

TEST(HostRange, ToHost16StepsByAtMostOne) {
    for (uint32_t v = 1; v <= 65535; ++v) {
        const int step = toHost16(uint16_t(v)) - toHost16(uint16_t(v - 1));
        ASSERT_TRUE(step == 0 || step == 1) << v;
    }
}

TEST(HostRange, FromHost16IsMonotoneAndInvertsToHost16) {
    EXPECT_EQ(fromHost16(0), 0);
    EXPECT_EQ(fromHost16(16384), 32768);
    EXPECT_EQ(fromHost16(16385), 32769);
    EXPECT_EQ(fromHost16(32768), 65535);
    for (uint32_t v = 1; v <= 32768; ++v) {
        ASSERT_GT(fromHost16(uint16_t(v)), fromHost16(uint16_t(v - 1))) << v;
        ASSERT_EQ(toHost16(fromHost16(uint16_t(v))), v) << v;
    }
}

// A host sample past 32768 is out of range; it must not wrap round to a dark value.
TEST(HostRange, FromHost16SaturatesPastTheHostRange) {
    for (uint32_t v = 32769; v <= 65535; ++v) ASSERT_EQ(fromHost16(uint16_t(v)), 65535) << v;
}

}  // namespace
