// The importer's pieces that need no host: the reported rate, the
// properties line, the bands of a frame, host text and the row copies.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "premiere/analysis_text.h"
#include "premiere/copy_row_task.h"
#include "premiere/frame_bands.h"
#include "premiere/frame_rate_scale.h"
#include "premiere/host_text.h"

namespace {

using namespace kestrix::premiere;

// Multiplies the rate by 1000 in single precision and drops the fraction. 0.0005 gives about a
// half and so 0; NaN, negative rates and products past the int32 range are also 0 rather than an
// undefined conversion.
TEST(ImporterFrameRate, ScaleInThousandthsOrZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float rate;
        csSDK_int32 scale;
    } cases[] = {
        {23.976f, 23976},  // the single-precision product is 23976.0; in double it would be 23975
        {24.0f, 24000},    {29.97f, 29970}, {59.94f, 59940},
        {0.0005f, 0},      {nan, 0},        {0.0f, 0},
        {-24.0f, 0},       {2000000.0f, 2000000000},
        {2147483.5f, 2147483520},  // the product rounds to the float just below 2^31
        {2147484.0f, 0},           // and here to one past it
        {std::numeric_limits<float>::infinity(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(frameRateScale(c.rate), c.scale) << c.rate;
}

TEST(ImporterAnalysis, TextOfDepthPackingAndByteOrder) {
    EXPECT_EQ(analysisText(10, 1, true), "10-bit, Fill Method A, Big Endian");
    EXPECT_EQ(analysisText(10, 0, false), "10-bit, Packed, Little Endian");
    EXPECT_EQ(analysisText(10, 0, false).size(), 29u);
    EXPECT_EQ(analysisText(12, 2, false), "12-bit, Fill Method B, Little Endian");
    EXPECT_EQ(analysisText(8, 0xFFFF, true), "8-bit, ???, Big Endian");
}

TEST(ImporterBands, ATallImageIn1024RowBands) {
    std::vector<std::pair<int32_t, int32_t>> bands;
    // Both ends of a band are inclusive, so bottom is top + 1023 or the image's last row; the
    // third band has 2499 - 2048 + 1 = 452 rows.
    for (int32_t top = 0; top < 2500; top += kBandRows) bands.emplace_back(bandAt(top, 2500).top, bandAt(top, 2500).bottom);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{0, 1023}, {1024, 2047}, {2048, 2499}};
    EXPECT_EQ(bands, expected);
    EXPECT_EQ(bandAt(0, 1).bottom, 0);
    EXPECT_EQ(bandAt(0, 1024).bottom, 1023);
    // 2147482624 + 1024 is 2147483648, one past the int32 range, so the end must not be computed
    // that way before it is limited.
    EXPECT_EQ(bandAt(2147482624, 2147483647).bottom, 2147483646);  // no overflow near the top
}

TEST(ImporterHostText, CutAtACharacterBoundaryAndTerminated) {
    char field[6];
    // Filling with x leaves no terminator in the field, so the one found later was written by the
    // copy.
    std::memset(field, 'x', sizeof field);
    copyHostText("abc", field);
    EXPECT_STREQ(field, "abc");
    copyHostText("abcdefgh", field);
    EXPECT_STREQ(field, "abcde");
    // The last character takes two bytes: 4 + 2 and the terminator need 7 of 6 places, and a plain
    // cut at five bytes would leave half of it.
    copyHostText("abcd\xC3\xA9", field);  // "abcdé": the é does not fit whole
    EXPECT_STREQ(field, "abcd");
    char one[1] = {'x'};
    copyHostText("abc", one);
    EXPECT_EQ(one[0], '\0');
}

// Row copies run in the calling thread with a pool of no workers.
template <typename Sample, typename Pixel>
std::vector<Pixel> copyRow(const std::vector<Sample>& samples, uint8_t descriptor, int32_t width) {
    IlmThread::ThreadPool::globalThreadPool().setNumThreads(0);
    // One pixel more than the row, filled with 7, shows a write past the end.
    std::vector<Pixel> row(size_t(width) + 1, Pixel{7, 7, 7, 7});
    {
        // Leaving the scope destroys the group, which waits for its tasks, so the row is complete
        // before it is returned. The pool deletes the task.
        IlmThread::TaskGroup group;
        IlmThread::ThreadPool::addGlobalTask(new CopyRowTask<Sample, Pixel>(&group, samples.data(), row.data(), descriptor, width));
    }
    return row;
}

TEST(ImporterRowCopy, ChannelsOfEveryLayoutInto8BitPixels) {
    const struct {
        uint8_t descriptor;
        std::vector<uint8_t> samples;  // one pixel
        Pixel8 pixel;
    } cases[] = {
        {50, {40, 30, 20}, {20, 30, 40, 255}},
        {51, {40, 30, 20, 10}, {20, 30, 40, 10}},
        {52, {10, 20, 30, 40}, {20, 30, 40, 10}},  // A, B, G, R
        {6, {99}, {99, 99, 99, 255}},              // luma as grey
        {8, {5}, {5, 5, 5, 255}},                  // depth as grey
    };
    for (const auto& c : cases) {
        const std::vector<Pixel8> row = copyRow<uint8_t, Pixel8>(c.samples, c.descriptor, 1);
        EXPECT_EQ(std::memcmp(&row[0], &c.pixel, sizeof(Pixel8)), 0) << int(c.descriptor);
        EXPECT_EQ(row[1].b, 7) << "wrote past its row";
    }
}

TEST(ImporterRowCopy, SixteenBitSamplesInTheHostRange) {
    // Two pixels: 65535, 32768, 1 and 0, 2, 65534. In the host's range 1 becomes 0 and 65534
    // becomes 32767, while 65535 still reaches 32768, the value given as full alpha.
    const std::vector<Pixel16> rgb = copyRow<uint16_t, Pixel16>({65535, 32768, 1, 0, 2, 65534}, 50, 2);
    EXPECT_EQ(rgb[0].b, 0);
    EXPECT_EQ(rgb[0].g, 16384);
    EXPECT_EQ(rgb[0].r, 32768);
    EXPECT_EQ(rgb[0].a, 32768);
    EXPECT_EQ(rgb[1].r, 0);
    EXPECT_EQ(rgb[1].g, 1);
    EXPECT_EQ(rgb[1].b, 32767);
    EXPECT_EQ(rgb[2].r, 7);
    const std::vector<Pixel16> grey = copyRow<uint16_t, Pixel16>({65535}, 1, 1);
    EXPECT_EQ(grey[0].r, 32768);
    EXPECT_EQ(grey[0].g, 32768);
    EXPECT_EQ(grey[0].a, 32768);
}

TEST(ImporterRowCopy, LayoutsAHostCannotShowWriteNothing) {
    for (uint8_t descriptor : {0, 7, 9, 100, 101, 102, 103, 150, 151, 152, 153, 156, 255, 5, 53}) {
        const std::vector<Pixel8> row = copyRow<uint8_t, Pixel8>(std::vector<uint8_t>(16, 1), descriptor, 2);
        // Four sevens make 28. Written pixels would give 4, or 258 with full alpha.
        for (const Pixel8& p : row) EXPECT_EQ(p.b + p.g + p.r + p.a, 28) << int(descriptor);
    }
}

}  // namespace
