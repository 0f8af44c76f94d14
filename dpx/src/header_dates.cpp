// Creation and source dates as local time text.
#include "dpx/header_record.h"

#include <ctime>

namespace dpx {

namespace {

void readTimeZone() {
#ifdef _WIN32
    _tzset();
#else
    tzset();
#endif
}

bool toLocalTime(int64_t seconds, std::tm& out) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    if (static_cast<int64_t>(t) != seconds) return false;
#ifdef _WIN32
    return localtime_s(&out, &t) == 0;
#else
    return localtime_r(&t, &out) != nullptr;
#endif
}

// "YYYY:MM:DD:HH:MM:SS" followed by the zone name, cut to the field's
// 24 bytes. A time the platform cannot convert leaves the field empty.
void formatDate(char (&field)[24], int64_t seconds) {
    readTimeZone();
    char text[32] = {};
    std::tm local{};
    if (toLocalTime(seconds, local) &&
        std::strftime(text, sizeof text, "%Y:%m:%d:%H:%M:%S%Z", &local) == 0) {
        // Zone name too long for the buffer: keep the date and time alone.
        if (std::strftime(text, sizeof text, "%Y:%m:%d:%H:%M:%S", &local) == 0) text[0] = '\0';
    }
    setTextField(field, text);
}

}  // namespace

void HeaderRecord::setCreationTime(int64_t secondsSinceEpoch) {
    formatDate(creationDate, secondsSinceEpoch);
}

void HeaderRecord::setSourceTime(int64_t secondsSinceEpoch) {
    formatDate(sourceDate, secondsSinceEpoch);
}

}  // namespace dpx
