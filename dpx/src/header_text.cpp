// Time code, user bits and film edge code as text.
#include "dpx/header_record.h"

#include <cstddef>
#include <cstring>

#include "dpx/header_undefined.h"

namespace dpx {

namespace {

constexpr size_t kFilmEdgeCodeOffset = offsetof(HeaderRecord, filmManufacturerId);
constexpr size_t kFilmEdgeCodeLength = 16;
static_assert(offsetof(HeaderRecord, count) + sizeof(HeaderRecord::count) ==
                  kFilmEdgeCodeOffset + kFilmEdgeCodeLength,
              "film edge code fields are contiguous");

constexpr uint32_t kUndefinedTimeCode = kUndefinedU32;
// Flags of the frames byte, above the six bits of its two digits.
constexpr uint32_t kDropFrameFlag = 0x40;
constexpr uint32_t kColorFrameFlag = 0x80;
// Position of the separator before the frames in "HH:MM:SS:FF".
constexpr int kFramesSeparator = 8;

// Eight four-bit groups, most significant first, as "%c%c:%c%c:%c%c:%c%c".
int formatNibbles(uint32_t value, char* buffer) {
    static const char kDigits[] = "0123456789ABCDEF";
    int pos = 0;
    for (int group = 0; group < 8; ++group) {
        if (group > 0 && group % 2 == 0) buffer[pos++] = ':';
        buffer[pos++] = kDigits[(value >> (28 - 4 * group)) & 0xF];
    }
    buffer[pos] = '\0';
    return pos;
}

}  // namespace

// A time code with the drop-frame flag reads HH:MM:SS;FF, its frame digits
// without the two flags. The undefined value has every flag set and stays
// FF:FF:FF:FF.
int HeaderRecord::timeCodeText(char* buffer) const {
    if (timeCode == kUndefinedTimeCode || !(timeCode & kDropFrameFlag)) return formatNibbles(timeCode, buffer);
    const int length = formatNibbles(timeCode & ~(kDropFrameFlag | kColorFrameFlag), buffer);
    buffer[kFramesSeparator] = ';';
    return length;
}

int HeaderRecord::userBitsText(char* buffer) const { return formatNibbles(userBits, buffer); }

std::string HeaderRecord::timeCodeText() const {
    char buffer[12];
    return std::string(buffer, timeCodeText(buffer));
}

std::string HeaderRecord::userBitsText() const {
    char buffer[12];
    return std::string(buffer, userBitsText(buffer));
}

void HeaderRecord::filmEdgeCodeText(char* buffer) const {
    std::memcpy(buffer, reinterpret_cast<const char*>(this) + kFilmEdgeCodeOffset, kFilmEdgeCodeLength);
    buffer[kFilmEdgeCodeLength] = '\0';
}

std::string HeaderRecord::filmEdgeCodeText() const {
    char buffer[kFilmEdgeCodeLength + 1];
    filmEdgeCodeText(buffer);
    return std::string(buffer);
}

void HeaderRecord::setFilmEdgeCodeText(const char* text) {
    setTextField(reinterpret_cast<char*>(this) + kFilmEdgeCodeOffset, kFilmEdgeCodeLength, text);
}

// A ';' before the frames marks a drop-frame time code. Its frame tens
// digit shares bits with the flag, so only 0 to 3 can be stored.
uint32_t HeaderRecord::setTimeCodeText(const char* text) {
    if (!text || std::strlen(text) != 11) return kUndefinedTimeCode;
    static const int kDigitPositions[8] = {0, 1, 3, 4, 6, 7, 9, 10};
    uint32_t value = 0;
    for (int pos : kDigitPositions) {
        const char c = text[pos];
        if (c < '0' || c > '9') return kUndefinedTimeCode;
        value = (value << 4) | static_cast<uint32_t>(c - '0');
    }
    if (text[kFramesSeparator] == ';') {
        if (value & (kDropFrameFlag | kColorFrameFlag)) return kUndefinedTimeCode;
        value |= kDropFrameFlag;
    }
    timeCode = value;
    return value;
}

}  // namespace dpx
