// Time code, user bits, film edge code and dates as text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dpx/header_record.h"

namespace {

using dpx::HeaderRecord;

TEST(HeaderText, TimeCodeAndUserBitsAsText) {
    // With the drop-frame flag (0x40 of the frames byte) the time code reads
    // HH:MM:SS;FF, its frame digits without that flag and the colour-frame
    // flag (0x80); user bits have no flags.
    struct Case { uint32_t value; const char* timeCode; const char* userBits; };
    // 0xC2 has both flags, so its frames print as 0xC2 & 0x3F = 02 after a ';'. 0x85 lacks 0x40
    // and keeps all its bits. 0xFFFFFFFF is the exception: it has the flag set yet prints as
    // FF:FF:FF:FF, while 0xFFFFFF7F ends in ;3F.
    for (Case c : {Case{0x01020304, "01:02:03:04", "01:02:03:04"}, Case{0x1A2B3C4D, "1A:2B:3C;0D", "1A:2B:3C:4D"},
                   Case{0xFFFFFFFF, "FF:FF:FF:FF", "FF:FF:FF:FF"}, Case{0, "00:00:00:00", "00:00:00:00"},
                   Case{0x23595929, "23:59:59:29", "23:59:59:29"}, Case{0x23595969, "23:59:59;29", "23:59:59:69"},
                   Case{0x000100C2, "00:01:00;02", "00:01:00:C2"}, Case{0x12345640, "12:34:56;00", "12:34:56:40"},
                   Case{0x00000085, "00:00:00:85", "00:00:00:85"}, Case{0xFFFFFF7F, "FF:FF:FF;3F", "FF:FF:FF:7F"}}) {
        HeaderRecord h;
        h.setTimeCode(c.value);
        h.setUserBits(c.value);
        char buffer[12];
        // The 'x' fill makes a missing terminator show: 11 characters and the zero use all 12
        // bytes, and the returned 11 leaves the zero out.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(11, h.timeCodeText(buffer));
        EXPECT_STREQ(c.timeCode, buffer);
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(11, h.userBitsText(buffer));
        EXPECT_STREQ(c.userBits, buffer);
        EXPECT_EQ(c.timeCode, h.timeCodeText());
        EXPECT_EQ(c.userBits, h.userBitsText());
    }
    HeaderRecord h;
    EXPECT_EQ("FF:FF:FF:FF", h.timeCodeText());
}

TEST(HeaderText, TimeCodeTextParsing) {
    // A ';' before the frames sets the drop-frame flag; a drop-frame frame
    // count from 40 would overlap the flags and is refused.
    struct Case { const char* text; uint32_t result; };
    // Accepted texts have exactly 11 characters with decimal digits in the digit places; '.', ';'
    // and 'x' pass as separators, and just the last one matters. In "23;59;59;29" the frames
    // become 0x29 | 0x40 = 0x69, while "00;01;00:02" sets no flag.
    const Case cases[] = {
        {"01:02:03:04", 0x01020304}, {"01.02.03.04", 0x01020304}, {"23;59;59;29", 0x23595969},
        {"00;01;00;02", 0x00010042}, {"00:01:00;02", 0x00010042}, {"00;01;00:02", 0x00010002},
        {"00:00:00;39", 0x00000079}, {"00:00:00;40", 0xFFFFFFFF}, {"00:00:00;99", 0xFFFFFFFF},
        {"00:00:00:45", 0x00000045}, {"99x99x99x99", 0x99999999}, {"1:02:03:04", 0xFFFFFFFF},
        {"0A:00:00:00", 0xFFFFFFFF}, {"01:02:03:045", 0xFFFFFFFF}, {"", 0xFFFFFFFF},
        {"01:02:03:0 ", 0xFFFFFFFF}, {"-1:02:03:04", 0xFFFFFFFF}, {nullptr, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        HeaderRecord h;
        // A value that no case produces, so a refused text can be seen to leave the old time code
        // in place.
        h.setTimeCode(0x11111111);
        const char* name = c.text ? c.text : "(null)";
        EXPECT_EQ(c.result, h.setTimeCodeText(c.text)) << name;
        EXPECT_EQ(c.result == 0xFFFFFFFF ? 0x11111111u : c.result, h.timeCode) << name;
    }
    // Round trip through the text, drop frame included.
    struct Trip { const char* text; const char* back; };
    // The first two separators are not stored, so "00;01;00;02" comes back with colons there and a
    // ';' before the frames.
    for (Trip t : {Trip{"10:20:30:12", "10:20:30:12"}, Trip{"23:59:59;29", "23:59:59;29"},
                   Trip{"00;01;00;02", "00:01:00;02"}, Trip{"01:00:00;00", "01:00:00;00"}}) {
        HeaderRecord h;
        ASSERT_NE(0xFFFFFFFFu, h.setTimeCodeText(t.text)) << t.text;
        EXPECT_EQ(t.back, h.timeCodeText()) << t.text;
        const uint32_t value = h.timeCode;
        EXPECT_EQ(value, h.setTimeCodeText(h.timeCodeText().c_str())) << t.text;
    }
}

TEST(HeaderText, FilmEdgeCodeIsTheSixteenBytesFromFilmManufacturer) {
    HeaderRecord h;
    // The five parts take 2 + 2 + 2 + 6 + 4 = 16 bytes, each filled to its end with no terminator
    // between them. The format set below must not show in the text.
    h.setFilmManufacturerId("KO");
    h.setFilmType("DA");
    h.setPerfsOffset("02");
    h.setPrefix("123456");
    h.setCount("7890");
    h.setFormat("Academy");
    char buffer[17];
    std::memset(buffer, 'x', sizeof buffer);
    h.filmEdgeCodeText(buffer);
    EXPECT_STREQ("KODA02123456" "7890", buffer);
    EXPECT_EQ("KODA021234567890", h.filmEdgeCodeText());

    HeaderRecord fresh;
    fresh.filmEdgeCodeText(buffer);
    // All 17 bytes are compared, since a string check would stop at the first zero and miss
    // leftover 'x' bytes.
    EXPECT_EQ(0, std::memcmp(buffer, std::string(17, '\0').data(), 17));

    HeaderRecord set;
    // 19 characters: Q, R and S are dropped and must not spill into the format.
    set.setFilmEdgeCodeText("ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ("AB", set.getFilmManufacturerId());
    EXPECT_EQ("CD", set.getFilmType());
    EXPECT_EQ("EF", set.getPerfsOffset());
    EXPECT_EQ("GHIJKL", set.getPrefix());
    EXPECT_EQ("MNOP", set.getCount());
    EXPECT_EQ("", set.getFormat());
    // A shorter text also clears what the earlier one left, so no GHIJKL remains in the prefix.
    set.setFilmEdgeCodeText("ABC");
    EXPECT_EQ("ABC", set.filmEdgeCodeText());
    EXPECT_EQ("", set.getPrefix());
}

// Runs with a fixed time zone and puts the old one back.
class HeaderDates : public ::testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Kept apart from oldTz, because an unset TZ and an empty one are restored differently.
        hadTz = tz != nullptr;
        // A copy, as a later setenv may overwrite what getenv returned.
        if (tz) oldTz = tz;
    }
    void TearDown() override {
        if (hadTz) setenv("TZ", oldTz.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    // No tzset here: the date setters have to pick up the new TZ on their own.
    static void useZone(const char* zone) { setenv("TZ", zone, 1); }

    bool hadTz = false;
    std::string oldTz;
};

TEST_F(HeaderDates, CreationAndSourceTimeInUtc) {
    useZone("UTC");
    struct Case { int64_t seconds; const char* text; };
    // -1 is an ordinary time, one second before 1970, and not an error mark.
    const Case cases[] = {
        {0, "1970:01:01:00:00:00UTC"},
        {1234567890, "2009:02:13:23:31:30UTC"},
        {2147483647, "2038:01:19:03:14:07UTC"},
        {2147483648, "2038:01:19:03:14:08UTC"},  // one past the signed 32-bit range
        {2210112000, "2040:01:14:00:00:00UTC"},
        {-1, "1969:12:31:23:59:59UTC"},
    };
    for (const Case& c : cases) {
        HeaderRecord h;
        h.setCreationTime(c.seconds);
        EXPECT_EQ(c.text, h.getCreationDate()) << c.seconds;
        EXPECT_EQ("", h.getSourceDate());
        h.setSourceTime(c.seconds);
        EXPECT_EQ(c.text, h.getSourceDate()) << c.seconds;
    }
}

TEST_F(HeaderDates, ZoneChangesAreSeenAndLongZoneNamesAreCut) {
    HeaderRecord h;
    useZone("UTC");
    h.setCreationTime(2210112000);
    EXPECT_EQ("2040:01:14:00:00:00UTC", h.getCreationDate());

    // A zone named ABCDEFGH, two hours behind UTC: the name is cut at 24 bytes.
    useZone("ABCDEFGH+2");
    // A plus sign in TZ means behind UTC. The 19 characters of date and time leave 5 of the 24
    // bytes for the name and none for a terminator.
    h.setCreationTime(2210112000);
    EXPECT_EQ("2040:01:13:22:00:00ABCDE", h.getCreationDate());
    EXPECT_EQ(0, std::memcmp(h.creationDate, "2040:01:13:22:00:00ABCDE", 24));

    // A name too long for the 32-byte buffer still leaves the date and time.
    useZone("ABCDEFGHIJKLMNOPQRSTU-1");
    // 19 characters of date and time and 21 of name make 40, over the 32 bytes. The minus sign
    // puts the zone an hour ahead, thus 01:00:00.
    h.setSourceTime(2210112000);
    const std::string date = h.getSourceDate();
    EXPECT_EQ("2040:01:14:01:00:00", date.substr(0, 19));
    EXPECT_LE(date.size(), 24u);
}

TEST_F(HeaderDates, ShorterDateIsZeroPadded) {
    useZone("UTC");
    HeaderRecord h;
    // 22 characters of text leave two bytes, which must become zero and not keep the 'x'.
    std::memset(h.creationDate, 'x', sizeof h.creationDate);
    h.setCreationTime(0);
    EXPECT_EQ(0, std::memcmp(h.creationDate, "1970:01:01:00:00:00UTC\0\0", 24));
}

}  // namespace
