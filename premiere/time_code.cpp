/*
 * Converts a host time to a frame number, then a frame number to time code text. Drop frame skips
 * numbers, not pictures, so the text is found by dividing by the true frame counts of an hour, ten
 * minutes and a minute.
 */
#include "premiere/time_code.h"

#include <cstdio>
#include <limits>

namespace kestrix::premiere {

namespace {

constexpr uint64_t kHoursPerDay = 24;

// Frame numbers dropped at the start of each minute not divisible by ten.
uint64_t droppedPerMinute(int32_t rate, bool dropFrame) {
    if (!dropFrame) return 0;
    return rate == 30 ? 2 : rate == 60 ? 4 : 0;
}

}  // namespace

bool frameNumberAt(PrTime start, PrTime ticksPerSecond, const FrameRate& rate, uint64_t& frame) {
    if (start < 0 || ticksPerSecond <= 0 || rate.numerator <= 0 || rate.denominator <= 0) return false;
    using Wide = unsigned __int128;
    // Multiplying first keeps the division exact; the product stays below 2^94, which 64 bits
    // could not hold.
    const Wide number = Wide(uint64_t(start)) * Wide(uint32_t(rate.numerator)) /
                        (Wide(uint64_t(ticksPerSecond)) * Wide(uint32_t(rate.denominator)));
    if (number > std::numeric_limits<uint64_t>::max()) return false;
    frame = static_cast<uint64_t>(number);
    return true;
}

std::string timeCodeText(uint64_t frame, int32_t rate, bool dropFrame) {
    if (rate <= 0) return {};
    const uint64_t n = uint64_t(rate);
    const uint64_t drop = droppedPerMinute(rate, dropFrame);
    const uint64_t perMinute = 60 * n;                    // the first minute of every ten
    // Nine of every ten minutes drop numbers: at 30 with drop frame, 18000 - 18 = 17982.
    const uint64_t perTenMinutes = 600 * n - 9 * drop;
    const uint64_t perHour = 6 * perTenMinutes;

    frame %= perHour * kHoursPerDay;
    const uint64_t hours = frame / perHour;
    frame %= perHour;
    uint64_t minutes = 10 * (frame / perTenMinutes);
    frame %= perTenMinutes;
    // Minutes after the first of the ten begin at frame `drop`.
    if (frame >= perMinute) {
        frame -= perMinute;
        minutes += 1 + frame / (perMinute - drop);
        // Adding drop skips the missing numbers: at 30, frame 1800 leaves 0, becomes 2 and reads
        // 00;01;00;02.
        frame = frame % (perMinute - drop) + drop;
    }
    const uint64_t seconds = frame / n;
    const uint64_t frames = frame % n;

    // Follows the actual drop, so drop frame asked for at 24 still gives colons.
    const char separator = drop > 0 ? ';' : ':';
    char text[48];
    std::snprintf(text, sizeof text, "%02u%c%02u%c%02u%c%02u", static_cast<unsigned>(hours), separator,
                  static_cast<unsigned>(minutes), separator, static_cast<unsigned>(seconds), separator,
                  static_cast<unsigned>(frames));
    return text;
}

}  // namespace kestrix::premiere
