// The exporter's frame-rate table, bit rate and summary lines, from settings
// alone.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "premiere/export_settings.h"
#include "premiere/frame_rates.h"
#include "premiere/output_settings.h"
#include "premiere/param_summary.h"

namespace {

using namespace kestrix::premiere;

// Small enough to follow by hand: 240000 / 24 = 10000 ticks a frame at 24 fps, and 240000 / 30000
// x 1001 = 8008 at 29.97.
constexpr PrTime kT = 240000;

ExportSettings settings(int32_t width, int32_t height, PrTime frameTicks, bool still, bool alpha, int32_t depth,
                        int32_t packing, bool bigEndian) {
    // Value initialisation zeroes the fields that are not assigned below, so a test does not
    // depend on leftover stack contents.
    ExportSettings s{};
    s.width = width;
    s.height = height;
    s.frameTicks = frameTicks;
    s.stillSequence = still;
    s.alpha = alpha;
    s.bitDepth = depth;
    s.packing = packing;
    s.bigEndian = bigEndian;
    s.aspect = {1, 1};
    return s;
}

TEST(ExporterFrameRates, TicksPerFrameDivideFirst) {
    const PrTime expected[kFrameRateCount] = {24000, 16000, 10010, 10000, 9600, 8008, 8000, 4800, 4004, 4000};
    for (size_t i = 0; i < kFrameRateCount; ++i) EXPECT_EQ(ticksPerFrame(kFrameRates[i], kT), expected[i]) << kFrameRates[i].label;
    // With the division first, 1001 rates at a T that 24000 does not divide lose the remainder.
    EXPECT_EQ(ticksPerFrame(kFrameRates[2], 254016000001), PrTime(10584000) * 1001);
}

TEST(ExporterFrameRates, RecognisedByTheirTicksTheLastMatchWinning) {
    ASSERT_NE(recogniseFrameRate(10000, kT), nullptr);
    EXPECT_STREQ(recogniseFrameRate(10000, kT)->shortLabel, "24");
    EXPECT_STREQ(recogniseFrameRate(8008, kT)->shortLabel, "29.97");
    EXPECT_STREQ(recogniseFrameRate(10010, kT)->shortLabel, "23.976");
    // No listed rate gives 20000 ticks, and nothing near it is taken instead.
    EXPECT_EQ(recogniseFrameRate(20000, kT), nullptr);  // 12 fps
    EXPECT_EQ(recogniseFrameRate(10000, 0), nullptr);
    // At T = 1000 the three 1001 rates are all 0 ticks: 59.94, the last, wins.
    ASSERT_NE(recogniseFrameRate(0, 1000), nullptr);
    // 1000 / 60000 is 0 in integers, while 60 fps gives 16, so the entry after 59.94 does not
    // match.
    EXPECT_STREQ(recogniseFrameRate(0, 1000)->shortLabel, "59.94");
}

TEST(ExporterBitRate, TheWorkedExampleAndItsLimits) {
    // 24 fps x 2048 x 1556 x 3 x 10 bits / 8 = 286801920 bytes a second.
    EXPECT_EQ(bitRateKilobits(settings(2048, 1556, 10000, false, false, 10, 1, false), kT), 2240640u);
    // The result counts 1024 bits to the kilobit: 286801920 x 8 / 1024 = 2240640. A fourth
    // component per pixel raises it by a third, to 2987520.
    EXPECT_EQ(bitRateKilobits(settings(2048, 1556, 10000, false, true, 10, 1, false), kT), 2240640u * 4 / 3);
    // A zero or negative frame length, a zero tick rate and a negative width each give 0, instead
    // of a division by zero or a negative number turned into a huge unsigned one.
    EXPECT_EQ(bitRateKilobits(settings(2048, 1556, 0, false, false, 10, 1, false), kT), 0u);
    EXPECT_EQ(bitRateKilobits(settings(2048, 1556, -5, false, false, 10, 1, false), kT), 0u);
    EXPECT_EQ(bitRateKilobits(settings(2048, 1556, 10000, false, false, 10, 1, false), 0), 0u);
    EXPECT_EQ(bitRateKilobits(settings(-2048, 1556, 10000, false, false, 10, 1, false), kT), 0u);
    // One tick a frame at the host's real T: far past 32 bits, and no undefined conversion.
    EXPECT_EQ(bitRateKilobits(settings(8192, 8192, 1, false, true, 16, 0, false), 254016000000),
              std::numeric_limits<csSDK_uint32>::max());
}

TEST(ExporterSummary, VideoAndBitRateLines) {
    const struct {
        ExportSettings s;
        const char* video;
        const char* bitRate;
    } cases[] = {
        {settings(1920, 1080, 10000, true, false, 10, 1, false), "1920x1080, 24 fps, No Alpha", "10-bit, Fill Method A"},
        {settings(1920, 1080, 10000, false, false, 10, 1, false), "1920x1080, Single Frame, No Alpha", "10-bit, Fill Method A"},
        {settings(2048, 1556, 20000, false, false, 12, 0, true), "2048x1556, Single Frame, No Alpha", "12-bit, Packed, Big Endian"},
        {settings(2048, 1556, 20000, true, true, 12, 2, false), "2048x1556, Alpha", "12-bit, Fill Method B"},
        {settings(720, 486, 8008, true, true, 8, 2, true), "720x486, 29.97 fps, Alpha", "8-bit, Big Endian"},
        {settings(720, 576, 9600, true, false, 16, 1, false), "720x576, 25 fps, No Alpha", "16-bit"},
        {settings(640, 480, 4004, true, false, 10, 7, false), "640x480, 59.94 fps, No Alpha", "10-bit, ???"},
        {settings(640, 480, 4004, true, false, 10, -1, false), "640x480, 59.94 fps, No Alpha", "10-bit, ???"},
    };
    for (const auto& c : cases) {
        const ParamSummary summary = summarise(c.s, kT);
        EXPECT_EQ(summary.video, c.video);
        EXPECT_EQ(summary.audio, "");
        EXPECT_EQ(summary.bitRate, c.bitRate);
    }
}

TEST(ExporterSettings, WhatTheWriterCanMake) {
    EXPECT_TRUE(writable(settings(16, 16, 1, false, false, 8, 9, false)));  // packing unused at 8 bits
    EXPECT_TRUE(writable(settings(16, 16, 1, false, false, 12, 2, false)));
    EXPECT_FALSE(writable(settings(16, 16, 1, false, false, 9, 0, false)));
    EXPECT_FALSE(writable(settings(16, 16, 1, false, false, 32, 0, false)));
    // Packing 3 is refused at 10 bits, where it counts, while 9 passes above at 8 bits.
    EXPECT_FALSE(writable(settings(16, 16, 1, false, false, 10, 3, false)));
    EXPECT_FALSE(writable(settings(0, 16, 1, false, false, 10, 1, false)));
    // A packing left over from another depth becomes 0 at 8 and 16 bits.
    EXPECT_EQ(packingWritten(settings(16, 16, 1, false, false, 8, 2, false)), 0);
    EXPECT_EQ(packingWritten(settings(16, 16, 1, false, false, 16, 2, false)), 0);
    EXPECT_EQ(packingWritten(settings(16, 16, 1, false, false, 10, 2, false)), 2);
}

}  // namespace
