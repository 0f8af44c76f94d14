/*
 * Checks the bytes of a newly constructed header record as they lie in memory, so that a moved
 * field or a changed reset value shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dpx/header_record.h"

namespace {

TEST(HeaderRecord, FreshRecordStartsWithLittleEndianMagicAndVersion) {
    dpx::HeaderRecord h;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&h);
    EXPECT_EQ(0, std::memcmp(bytes, "XPDS", 4));
    // The file size 2052 is 0x0804, so its low byte 0x04 comes first.
    const uint8_t expected[] = {0xFF, 0xFF, 0xFF, 0xFF, 'V', '2', '.', '0', 0, 0, 0, 0, 0x04, 0x08, 0, 0};
    EXPECT_EQ(0, std::memcmp(bytes + 4, expected, sizeof expected));
    EXPECT_EQ(0xFF, bytes[1931]);
    EXPECT_EQ(0, bytes[1930]);
    for (const auto& e : h.elements) {
        EXPECT_EQ(4294967296.0f, e.lowQuantity);
        EXPECT_EQ(4294967296.0f, e.highQuantity);
    }
    EXPECT_TRUE(std::isnan(h.xCenter));
    EXPECT_TRUE(std::isnan(h.frameRate));
    EXPECT_TRUE(std::isnan(h.gamma));
}

}  // namespace
