// The packing names every plug-in shows.
#include <gtest/gtest.h>

#include <string>

#include "plugin_common/packing_names.h"

namespace {

using kestrix::plugin::packingName;

TEST(PackingNames, EveryCodeHasItsNameOrTheFallback) {
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "Packed"}, {1, "Fill Method A"}, {2, "Fill Method B"}, {3, "???"},
        {255, "???"},  {256, "???"},         {0xFFFF, "???"},      {0xFFFFFFFF, "???"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(std::string(packingName(code)), name) << code;
}

// The list the hosts offer is the named codes in order, so a choice's index
// is the code written.
TEST(PackingNames, ListIsIndexedByCode) {
    ASSERT_EQ(kestrix::plugin::kPackingCount, 3u);
    for (uint32_t code = 0; code < kestrix::plugin::kPackingCount; ++code)
        EXPECT_STREQ(kestrix::plugin::kPackingNames[code], packingName(code));
}

}  // namespace
