// The time code written for a frame's time, against a clock that counts
// frames one by one the way a time-code generator does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "premiere/frame_rates.h"
#include "premiere/time_code.h"

namespace {

using kestrix::premiere::FrameRate;
using kestrix::premiere::frameNumberAt;
using kestrix::premiere::kFrameRates;
using kestrix::premiere::ticksPerFrame;
using kestrix::premiere::timeCodeText;

constexpr PrTime kPremiereTicks = 254016000000;

// A time-code generator: advances one frame at a time; with drop frame the
// first frame numbers of every minute not divisible by ten are skipped.
struct Clock {
    int rate;
    bool drop;
    int hours = 0, minutes = 0, seconds = 0, frames = 0;

    void tick() {
        if (++frames < rate) return;
        frames = 0;
        if (++seconds < 60) return;
        seconds = 0;
        if (++minutes < 60) {
            if (drop && minutes % 10 != 0) frames = rate == 30 ? 2 : 4;
            return;
        }
        minutes = 0;
        hours = (hours + 1) % 24;
    }
    std::string text() const {
        const char sep = drop ? ';' : ':';
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%02d%c%02d%c%02d%c%02d", hours, sep, minutes, sep, seconds, sep, frames);
        return buffer;
    }
    bool at(int h, int m, int s, int f) const { return hours == h && minutes == m && seconds == s && frames == f; }
};

TEST(TimeCode, ExamplesOfTheFrameRates) {
    EXPECT_EQ(timeCodeText(1800, 30, true), "00;01;00;02");
    EXPECT_EQ(timeCodeText(17982, 30, true), "00;10;00;00");
    EXPECT_EQ(timeCodeText(1799, 30, true), "00;00;59;29");
    EXPECT_EQ(timeCodeText(3600, 60, true), "00;01;00;04");
    EXPECT_EQ(timeCodeText(86400, 24, false), "01:00:00:00");
    EXPECT_EQ(timeCodeText(0, 25, false), "00:00:00:00");
    EXPECT_EQ(timeCodeText(25 * 61 + 3, 25, false), "00:01:01:03");
}

// Every rate, from the first frame through the last of the day and round to
// the first again: all frames of the first twenty minutes and the last two,
// and a sample in between.
TEST(TimeCode, MatchesAFrameCountingClockThroughADay) {
    for (const FrameRate& rate : kFrameRates) {
        Clock clock{rate.timeCodeRate, rate.dropFrame};
        const uint64_t fps = uint64_t(rate.timeCodeRate);
        const uint64_t dropped = rate.dropFrame ? (fps == 30 ? 18 : 36) : 0;  // per ten minutes
        const uint64_t perDay = 24 * 6 * (600 * fps - dropped);
        for (uint64_t n = 0; n < perDay; ++n, clock.tick()) {
            const bool checked = n < 20 * 60 * fps || n + 2 * 60 * fps > perDay || n % 1009 == 0;
            if (checked) {
                ASSERT_EQ(timeCodeText(n, rate.timeCodeRate, rate.dropFrame), clock.text()) << rate.label << " frame " << n;
            }
            if (n + 1 == perDay) {
                ASSERT_TRUE(clock.at(23, 59, 59, rate.timeCodeRate - 1)) << rate.label << ' ' << clock.text();
            }
        }
        EXPECT_EQ(timeCodeText(perDay, rate.timeCodeRate, rate.dropFrame), clock.text()) << rate.label;
        EXPECT_TRUE(clock.at(0, 0, 0, 0)) << rate.label;
    }
}

// Frame numbers from times: exact at any time of a day (the products pass
// 2^63 after minutes at the 1001 rates), rounded toward zero within a frame.
TEST(TimeCode, FrameNumberOfATimeIsExactAllDay) {
    for (const FrameRate& rate : kFrameRates) {
        const PrTime perFrame = ticksPerFrame(rate, kPremiereTicks);
        ASSERT_EQ(perFrame * rate.numerator, kPremiereTicks * rate.denominator) << rate.label;
        Clock clock{rate.timeCodeRate, rate.dropFrame};
        uint64_t n = 0;
        while (!clock.at(23, 59, 59, 0)) {
            clock.tick();
            ++n;
        }
        for (int f = 0; f < rate.timeCodeRate; ++f, ++n, clock.tick()) {
            for (const PrTime within : {PrTime(0), perFrame - 1}) {
                uint64_t frame = 0;
                ASSERT_TRUE(frameNumberAt(PrTime(n) * perFrame + within, kPremiereTicks, rate, frame)) << rate.label;
                EXPECT_EQ(frame, n) << rate.label;
                EXPECT_EQ(timeCodeText(frame, rate.timeCodeRate, rate.dropFrame), clock.text()) << rate.label;
            }
        }
    }
}

TEST(TimeCode, AnHourOfTicksAtTheExportersRates) {
    const struct {
        size_t entry;
        const char* text;
    } cases[] = {
        {3, "01:00:00:00"},  // 24
        {4, "01:00:00:00"},  // 25
        {2, "00:59:56:09"},  // 23.976 counts 86313 frames in an hour
        {5, "01;00;00;00"},  // 29.97 drop frame keeps to the clock
        {8, "01;00;00;00"},  // 59.94
    };
    for (const auto& c : cases) {
        const FrameRate& rate = kFrameRates[c.entry];
        uint64_t frame = 0;
        ASSERT_TRUE(frameNumberAt(3600 * kPremiereTicks, kPremiereTicks, rate, frame));
        EXPECT_EQ(timeCodeText(frame, rate.timeCodeRate, rate.dropFrame), c.text) << rate.label;
    }
}

TEST(TimeCode, NoFrameNumberWithoutATimeBase) {
    uint64_t frame = 7;
    EXPECT_FALSE(frameNumberAt(-1, kPremiereTicks, kFrameRates[3], frame));
    EXPECT_FALSE(frameNumberAt(100, 0, kFrameRates[3], frame));
    EXPECT_FALSE(frameNumberAt(100, -5, kFrameRates[3], frame));
    EXPECT_EQ(frame, 7u);
    // A number past 64 bits is refused; the largest that fits wraps at 24 hours.
    EXPECT_FALSE(frameNumberAt(INT64_MAX, 1, kFrameRates[9], frame));
    ASSERT_TRUE(frameNumberAt(INT64_MAX, 60, kFrameRates[9], frame));
    EXPECT_EQ(frame, uint64_t(INT64_MAX));
    const uint64_t perDay = 24 * 3600 * 60;
    EXPECT_EQ(timeCodeText(frame, 60, false), timeCodeText(frame % perDay, 60, false));
}

}  // namespace
