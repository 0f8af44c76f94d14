// Pixels between DPX buffers and worlds, between world depths, and grey spread,
// on a small host of our own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "aftereffects/host_suites.h"
#include "aftereffects/pixel_conversion.h"
#include "tests/aftereffects/fake_world_host.h"

namespace {

using kestrix::aftereffects::convertRows;
using kestrix::aftereffects::convertWorld;
using kestrix::aftereffects::HostSuites;
using kestrix::aftereffects::RowConversionContext;
using kestrix::aftereffects::spreadRedChannel;
using kestrix::test::FakeWorldHost;

// GoogleTest builds a new fixture for each test, so the host's counters, worlds and failure
// switches don't carry over from one test to the next.
class PixelConversion : public ::testing::Test {
protected:
    // Runs convertRows over a plain vector standing in for a DPX buffer. Rows are tightly packed:
    // 3 pixels of 3 components at 8 bits give 9 bytes per row, so the vector needs at least height
    // times that. `toWorld` true imports into the world, false exports from it; null `params`
    // means there is no abort check to call.
    template <typename Sample>
    A_Err rows(std::vector<Sample>& buffer, int components, int32_t descriptor, PF_EffectWorld& world,
               bool toWorld, const AEIO_DrawSparseFramePB* params = nullptr) {
        HostSuites suites(host.basic());
        const RowConversionContext c{params, reinterpret_cast<uint8_t*>(buffer.data()),
                                     int64_t(world.width) * components * int64_t(sizeof(Sample)), descriptor,
                                     &world, toWorld};
        return convertRows(suites, c);
    }

    FakeWorldHost host;
};

// Maps 0..65535 onto 0..32768 in two halves, so that both ends are exact: 32768 gives 16384, 32769
// gives 16385 and 65535 gives 32768. A plain shift would end at 32767.
uint16_t expectedToHost(uint32_t v) { return uint16_t(v <= 32768 ? v >> 1 : ((v - 1) >> 1) + 1); }
// The counterpart for export: 16384 gives 32768, 16385 gives 32769 and 32768 gives 65535. Feeding
// the result to expectedToHost returns the starting value, but the other direction loses a bit, as
// 1 becomes 0.
uint16_t expectedFromHost(uint32_t v) { return uint16_t(v <= 16384 ? 2 * v : 2 * v - 1); }

TEST_F(PixelConversion, ImportMapsEvery16BitValueIntoTheHostRange) {
    std::vector<uint16_t> buffer(65536);
    for (uint32_t v = 0; v < 65536; ++v) buffer[v] = uint16_t(v);
    // 65536 samples at four per pixel fill one row of 16384 pixels, so a single call covers the
    // whole input range.
    PF_EffectWorld& world = host.world(16384, 1, PF_PixelFormat_ARGB64);
    ASSERT_EQ(rows(buffer, 4, 51, world, true), 0);
    for (uint32_t v = 0; v < 65536; ++v) {
        // Sample v lies in pixel v / 4, channel v % 4; for example, v = 6 is the blue channel of
        // pixel 1.
        const PF_Pixel16& p = host.pixel<PF_Pixel16>(world, A_long(v / 4), 0);
        const uint16_t channel[4] = {p.red, p.green, p.blue, p.alpha};  // R, G, B, A order of descriptor 51
        ASSERT_EQ(channel[v % 4], expectedToHost(v)) << v;
    }
    EXPECT_TRUE(host.paddingIntact());
}

TEST_F(PixelConversion, ExportMapsEveryHostValueOntoTheFullRangeAndBack) {
    // One pixel for each host value from 0 to 32768 inclusive, hence the odd width.
    PF_EffectWorld& world = host.world(32769, 1, PF_PixelFormat_ARGB64);
    for (uint32_t v = 0; v <= 32768; ++v) {
        PF_Pixel16& p = host.pixel<PF_Pixel16>(world, A_long(v), 0);
        // Blue runs against the other channels, so a swap of blue with another one shows up. At v
        // = 0 blue is 32768 and must be exported as 65535.
        p = PF_Pixel16{uint16_t(v), uint16_t(v), uint16_t(v), uint16_t(32768 - v)};  // A R G B
    }
    std::vector<uint16_t> buffer(32769 * 4);
    ASSERT_EQ(rows(buffer, 4, 51, world, false), 0);
    for (uint32_t v = 0; v <= 32768; ++v) {
        ASSERT_EQ(buffer[v * 4], expectedFromHost(v)) << v;
        ASSERT_EQ(buffer[v * 4 + 2], expectedFromHost(32768 - v)) << v;
        ASSERT_EQ(buffer[v * 4 + 3], expectedFromHost(v)) << v;
    }
    PF_EffectWorld& back = host.world(32769, 1, PF_PixelFormat_ARGB64);
    ASSERT_EQ(rows(buffer, 4, 51, back, true), 0);
    // Exact equality holds because import undoes export for each host value. This also covers
    // green, which the loop above doesn't compare.
    EXPECT_EQ(std::memcmp(back.data, world.data, 32769 * sizeof(PF_Pixel16)), 0);
}

// Samples (10, 20, 30, 40) of as many components as the descriptor has.
struct OrderCase {
    // Both expected pixels are written in the member order alpha, red, green, blue, whatever order
    // the descriptor gives the samples.
    int32_t descriptor;
    int components;
    PF_Pixel8 pixel8;
    PF_Pixel16 pixel16;  // from samples (1000, 2000, 3000, 4000)
};

// The same samples go in for each case, so only the descriptor decides where they land. With 52
// the samples 10, 20, 30, 40 are read as A, B, G, R, giving {10, 40, 30, 20}. Without an alpha
// component, alpha becomes full: 255 or 32768. The 16-bit samples all lie in the lower half of the
// range and are simply halved.
TEST_F(PixelConversion, ImportPlacesEachComponentByDescriptor) {
    const OrderCase cases[] = {
        {50, 3, {255, 10, 20, 30}, {32768, 500, 1000, 1500}},
        {51, 4, {40, 10, 20, 30}, {2000, 500, 1000, 1500}},
        {52, 4, {10, 40, 30, 20}, {500, 2000, 1500, 1000}},
        // One component: into red with full alpha, for the grey spread.
        {6, 1, {255, 10, 0, 0}, {32768, 500, 0, 0}},
        {1, 1, {255, 10, 0, 0}, {32768, 500, 0, 0}},
        {8, 1, {255, 10, 0, 0}, {32768, 500, 0, 0}},
    };
    for (const OrderCase& c : cases) {
        std::vector<uint8_t> b8 = {10, 20, 30, 40};
        std::vector<uint16_t> b16 = {1000, 2000, 3000, 4000};
        // Trimmed to the descriptor's component count, so the buffer holds exactly one pixel.
        b8.resize(size_t(c.components));
        b16.resize(size_t(c.components));
        PF_EffectWorld& w8 = host.world(1, 1, PF_PixelFormat_ARGB32);
        PF_EffectWorld& w16 = host.world(1, 1, PF_PixelFormat_ARGB64);
        ASSERT_EQ(rows(b8, c.components, c.descriptor, w8, true), 0) << c.descriptor;
        ASSERT_EQ(rows(b16, c.components, c.descriptor, w16, true), 0) << c.descriptor;
        EXPECT_EQ(std::memcmp(&host.pixel<PF_Pixel8>(w8, 0, 0), &c.pixel8, sizeof c.pixel8), 0) << c.descriptor;
        EXPECT_EQ(std::memcmp(&host.pixel<PF_Pixel16>(w16, 0, 0), &c.pixel16, sizeof c.pixel16), 0) << c.descriptor;
    }
}

TEST_F(PixelConversion, ExportWritesTheDescriptorsOrderAndNoAlphaForRgb) {
    PF_EffectWorld& world = host.world(2, 1, PF_PixelFormat_ARGB32);
    host.pixel<PF_Pixel8>(world, 0, 0) = PF_Pixel8{10, 40, 30, 20};
    host.pixel<PF_Pixel8>(world, 1, 0) = PF_Pixel8{11, 41, 31, 21};
    std::vector<uint8_t> abgr(8);
    ASSERT_EQ(rows(abgr, 4, 52, world, false), 0);
    // Descriptor 52 writes A, B, G, R, so the first pixel, stored as {10, 40, 30, 20}, comes out
    // as 10, 20, 30, 40.
    EXPECT_EQ(abgr, (std::vector<uint8_t>{10, 20, 30, 40, 11, 21, 31, 41}));

    // Two RGB pixels need 6 bytes. A converter that stepped or wrote four bytes per pixel would
    // change the 0x77 filler or misplace the second pixel.
    std::vector<uint8_t> rgb(6 + 4, 0x77);  // four bytes past the row stay as they are
    ASSERT_EQ(rows(rgb, 3, 50, world, false), 0);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{40, 30, 20, 41, 31, 21, 0x77, 0x77, 0x77, 0x77}));
}

TEST_F(PixelConversion, DescriptorsAHostCannotShowConvertNothing) {
    for (const int32_t descriptor : {0, 7, 9, 100, 101, 102, 103, 150, 151, 152, 153, 156, 255, -1, 256}) {
        // The non-zero fill makes a stray conversion visible, as the world's red is expected to
        // stay 0.
        std::vector<uint8_t> buffer(8 * 4, 99);
        PF_EffectWorld& world = host.world(4, 2, PF_PixelFormat_ARGB32);
        EXPECT_EQ(rows(buffer, 4, descriptor, world, true), -1) << descriptor;
        // The world has two rows, so a size of 1 shows that the error from row 0 kept row 1 from
        // running. It holds on each pass of the loop, so the record must not pile up over calls.
        EXPECT_EQ(host.threadOfRow.size(), 1u) << "the first row ends the iteration";
        for (int x = 0; x < 4; ++x) EXPECT_EQ(host.pixel<PF_Pixel8>(world, x, 0).red, 0) << descriptor;
    }
}

TEST_F(PixelConversion, FloatWorldsAreNotRowConverted) {
    std::vector<uint8_t> buffer(4 * 3, 200);
    PF_EffectWorld& world = host.world(4, 1, PF_PixelFormat_ARGB128);
    // Unlike an unsupported descriptor, which returns -1, a float world gives success and is left
    // untouched. The caller can't tell from the result that nothing was converted.
    EXPECT_EQ(rows(buffer, 3, 50, world, true), 0);
    EXPECT_EQ(host.pixel<PF_PixelFloat>(world, 0, 0).red, 0.0f);
}

// The host's abort check answers "stop" after row 5; only thread 0 asks it.
struct AbortCheck {
    // Counts the calls. The count is raised before the comparison, so answerFrom = 2 lets the
    // first poll continue and cancels on the second; the default is never reached in these tests.
    int polls = 0;
    int answerFrom = std::numeric_limits<int>::max();
    // Static, because the host interface takes a plain function pointer; the object comes back
    // through `refcon`.
    static A_Err abort(void* refcon) {
        auto* self = static_cast<AbortCheck*>(refcon);
        return ++self->polls >= self->answerFrom ? A_Err(PF_Interrupt_CANCEL) : A_Err(A_Err_NONE);
    }
};

TEST_F(PixelConversion, OnlyThreadZeroPollsTheAbortCheckAfterEachOfItsRows) {
    // With nine rows on three threads, thread 0 gets three rows, so three polls are expected
    // rather than nine.
    host.threads = 3;
    AbortCheck check;
    AEIO_DrawSparseFramePB params{};
    params.inter.refcon = &check;
    params.inter.abort0 = AbortCheck::abort;
    std::vector<uint8_t> buffer(3 * 9 * 3);
    PF_EffectWorld& world = host.world(3, 9, PF_PixelFormat_ARGB32);
    ASSERT_EQ(rows(buffer, 3, 50, world, true, &params), 0);
    EXPECT_EQ(check.polls, 3);  // rows 0, 3 and 6

    // Also with nothing to convert in a row.
    check.polls = 0;
    // At zero width each row is still visited, and the poll belongs to the row rather than to its
    // pixels, so the count is the same.
    PF_EffectWorld& empty = host.world(0, 9, PF_PixelFormat_ARGB32);
    ASSERT_EQ(rows(buffer, 3, 50, empty, true, &params), 0);
    EXPECT_EQ(check.polls, 3);

    // No refcon or no function: no poll. Export never polls.
    params.inter.refcon = nullptr;
    check.polls = 0;
    // abort0 is still set here and only refcon is null, so having a function alone must not lead
    // to a poll.
    ASSERT_EQ(rows(buffer, 3, 50, world, true, &params), 0);
    ASSERT_EQ(rows(buffer, 3, 50, world, false), 0);
    EXPECT_EQ(check.polls, 0);
}

TEST_F(PixelConversion, AnAbortAnswerStopsTheRowsAndIsTheResult) {
    AbortCheck check;
    // Row 0 polls and continues; row 1 polls and gets the cancel answer, which comes back
    // unchanged as the result of convertRows.
    check.answerFrom = 2;
    AEIO_DrawSparseFramePB params{};
    params.inter.refcon = &check;
    params.inter.abort0 = AbortCheck::abort;
    std::vector<uint8_t> buffer(2 * 6, 50);
    PF_EffectWorld& world = host.world(2, 6, PF_PixelFormat_ARGB32);
    EXPECT_EQ(rows(buffer, 1, 6, world, true, &params), PF_Interrupt_CANCEL);
    EXPECT_EQ(host.threadOfRow.size(), 2u);
    // The poll follows the row's conversion, so row 1 is already written when the cancel arrives,
    // while row 2 is never reached.
    EXPECT_EQ(host.pixel<PF_Pixel8>(world, 0, 1).red, 50);
    EXPECT_EQ(host.pixel<PF_Pixel8>(world, 0, 2).red, 0);
}

// One channel value through convertWorld from one format to another.
template <typename In, typename Out>
struct WorldCase {
    In in;
    Out out;
};

// Puts each case in its own column, with the input value in all four channels, and converts the
// row in one call. Alpha is expected to scale just as colour does. The pixel types must match the
// `from` and `to` formats, since the host's pixels are accessed as those types.
template <typename InPixel, typename OutPixel, typename In, typename Out>
void checkWorldConversion(FakeWorldHost& host, PF_PixelFormat from, PF_PixelFormat to,
                          const std::vector<WorldCase<In, Out>>& cases) {
    // This reference is used after the next world has been made, so the host must not move
    // existing worlds when it adds one.
    PF_EffectWorld& source = host.world(A_long(cases.size()), 1, from);
    PF_EffectWorld& target = host.world(A_long(cases.size()), 1, to);
    for (size_t i = 0; i < cases.size(); ++i) {
        const In v = cases[i].in;
        host.pixel<InPixel>(source, A_long(i), 0) = InPixel{v, v, v, v};
    }
    HostSuites suites(host.basic());
    ASSERT_EQ(convertWorld(suites, source, target), 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        const OutPixel& p = host.pixel<OutPixel>(target, A_long(i), 0);
        // The unary plus promotes uint8_t to int, so a failure prints a number and not a
        // character.
        EXPECT_EQ(p.alpha, cases[i].out) << +cases[i].in;
        EXPECT_EQ(p.red, cases[i].out) << +cases[i].in;
        EXPECT_EQ(p.blue, cases[i].out) << +cases[i].in;
    }
    // Worlds of equal size are converted straight into the target, without a temporary one.
    EXPECT_EQ(host.worldsMade, 0);
}

TEST_F(PixelConversion, WorldDepthsConvertByTheirFormulas) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Scales by 32768 / 255 and rounds to nearest: 1 gives 128.5 and becomes 129, and 128 gives
    // about 16448.25 and becomes 16448.
    checkWorldConversion<PF_Pixel8, PF_Pixel16, uint8_t, uint16_t>(
        host, PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, {{0, 0}, {1, 129}, {128, 16448}, {255, 32768}});
    // 64 * 255 / 32768 is about 0.498 and rounds to 0, while 65 gives about 0.506 and rounds to 1.
    // 16384 gives exactly 127.5, which goes up to 128. Inputs above 32768, such as 40000, end at
    // 255 instead of wrapping.
    checkWorldConversion<PF_Pixel16, PF_Pixel8, uint16_t, uint8_t>(
        host, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB32,
        {{0, 0}, {64, 0}, {65, 1}, {16384, 128}, {32768, 255}, {40000, 255}});
    checkWorldConversion<PF_Pixel8, PF_PixelFloat, uint8_t, float>(
        host, PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB128, {{0, 0.0f}, {51, 0.2f}, {255, 1.0f}});
    checkWorldConversion<PF_Pixel16, PF_PixelFloat, uint16_t, float>(
        host, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128, {{0, 0.0f}, {16384, 0.5f}, {32768, 1.0f}});
    // Floats outside 0..1 are clamped before they become integers, and NaN has to give 0. It needs
    // its own case because comparisons with NaN are false, so a clamp can let it through, and
    // converting it to an integer is undefined in C++.
    checkWorldConversion<PF_PixelFloat, PF_Pixel8, float, uint8_t>(
        host, PF_PixelFormat_ARGB128, PF_PixelFormat_ARGB32,
        {{1.5f, 255}, {-0.2f, 0}, {0.5f, 128}, {1.0f, 255}, {nan, 0}});
    checkWorldConversion<PF_PixelFloat, PF_Pixel16, float, uint16_t>(
        host, PF_PixelFormat_ARGB128, PF_PixelFormat_ARGB64,
        {{1.5f, 32768}, {-0.2f, 0}, {0.5f, 16384}, {1.0f, 32768}, {nan, 0}});
}

// Neighbouring 8-bit values lie about 128 steps apart in 16 bits, so the rounding on the way up is
// too small to change the value on the way down: 1 becomes 129, which is about 1.004 and returns
// to 1.
TEST_F(PixelConversion, EightBitsThroughSixteenComeBackUnchanged) {
    PF_EffectWorld& eight = host.world(256, 1, PF_PixelFormat_ARGB32);
    PF_EffectWorld& sixteen = host.world(256, 1, PF_PixelFormat_ARGB64);
    PF_EffectWorld& back = host.world(256, 1, PF_PixelFormat_ARGB32);
    for (int v = 0; v < 256; ++v) {
        const uint8_t b = uint8_t(v);
        host.pixel<PF_Pixel8>(eight, v, 0) = PF_Pixel8{b, b, b, b};
    }
    HostSuites suites(host.basic());
    ASSERT_EQ(convertWorld(suites, eight, sixteen), 0);
    ASSERT_EQ(convertWorld(suites, sixteen, back), 0);
    EXPECT_EQ(std::memcmp(eight.data, back.data, 256 * 4), 0);
}

TEST_F(PixelConversion, WorldOfAnotherSizeIsConvertedAtTheSourceSizeThenCopied) {
    // Red depends only on the column (0, 8192, 16384, 24576), so a red value in the result tells
    // which source column it was taken from.
    PF_EffectWorld& source = host.world(4, 4, PF_PixelFormat_ARGB64);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) host.pixel<PF_Pixel16>(source, x, y) = PF_Pixel16{32768, uint16_t(x * 8192), 0, 0};
    PF_EffectWorld& half = host.world(2, 2, PF_PixelFormat_ARGB32);
    HostSuites suites(host.basic());
    ASSERT_EQ(convertWorld(suites, source, half), 0);
    // The temporary world has the source's size and the target's format. It must be disposed of
    // after the copy, so the two counts have to match.
    EXPECT_EQ(host.worldsMade, 1);
    EXPECT_EQ(host.worldsDisposed, 1);
    EXPECT_EQ(host.copies, 1);
    // The red of column 2 is 16384, which becomes 128 in 8 bits.
    EXPECT_EQ(host.pixel<PF_Pixel8>(half, 1, 1).red, 128);  // source column 2
    EXPECT_EQ(host.pixel<PF_Pixel8>(half, 1, 1).alpha, 255);
    EXPECT_TRUE(host.paddingIntact());
}

TEST_F(PixelConversion, SameFormatsAreCopiedByTheHost) {
    PF_EffectWorld& source = host.world(4, 4, PF_PixelFormat_ARGB32);
    host.pixel<PF_Pixel8>(source, 2, 2).green = 7;
    PF_EffectWorld& half = host.world(2, 2, PF_PixelFormat_ARGB32);
    HostSuites suites(host.basic());
    ASSERT_EQ(convertWorld(suites, source, half), 0);
    // With equal formats the host's copy does the scaling too, so no temporary world is needed;
    // source pixel (2, 2) lands at (1, 1) of the half-size target.
    EXPECT_EQ(host.copies, 1);
    EXPECT_EQ(host.worldsMade, 0);
    EXPECT_EQ(host.pixel<PF_Pixel8>(half, 1, 1).green, 7);
}

TEST_F(PixelConversion, AWorldTheHostWillNotMakeIsNeverDrawnInto) {
    PF_EffectWorld& source = host.world(4, 4, PF_PixelFormat_ARGB64);
    PF_EffectWorld& half = host.world(2, 2, PF_PixelFormat_ARGB32);
    // Formats and sizes both differ, so convertWorld needs a temporary world, and this makes that
    // request fail.
    host.newWorldFails = true;
    HostSuites suites(host.basic());
    EXPECT_EQ(convertWorld(suites, source, half), PF_Err_OUT_OF_MEMORY);
    // The failure must return before the row iteration and the copy, as both would use a world
    // that doesn't exist.
    EXPECT_EQ(host.copies, 0);
    EXPECT_TRUE(host.threadOfRow.empty());
    EXPECT_TRUE(host.paddingIntact());
}

TEST_F(PixelConversion, GreySpreadsRedIntoGreenAndBlueAtEveryDepth) {
    PF_EffectWorld& w8 = host.world(3, 2, PF_PixelFormat_ARGB32);
    PF_EffectWorld& w16 = host.world(3, 2, PF_PixelFormat_ARGB64);
    PF_EffectWorld& wf = host.world(3, 2, PF_PixelFormat_ARGB128);
    // Only the last pixel of the second row is set, so the spread must cover the full width and
    // step between rows correctly. Green and blue start out different from red, which shows that
    // they are overwritten.
    host.pixel<PF_Pixel8>(w8, 2, 1) = PF_Pixel8{255, 9, 1, 2};
    host.pixel<PF_Pixel16>(w16, 2, 1) = PF_Pixel16{32768, 900, 1, 2};
    host.pixel<PF_PixelFloat>(wf, 2, 1) = PF_PixelFloat{1.0f, 0.25f, 1, 2};
    HostSuites suites(host.basic());
    ASSERT_EQ(spreadRedChannel(suites, w8), 0);
    ASSERT_EQ(spreadRedChannel(suites, w16), 0);
    ASSERT_EQ(spreadRedChannel(suites, wf), 0);
    const PF_Pixel8 p8 = host.pixel<PF_Pixel8>(w8, 2, 1);
    const PF_Pixel16 p16 = host.pixel<PF_Pixel16>(w16, 2, 1);
    const PF_PixelFloat pf = host.pixel<PF_PixelFloat>(wf, 2, 1);
    // Alpha differs from red in each world and must keep its value, since the spread works in
    // place on the same pixels.
    EXPECT_EQ((std::vector<int>{p8.alpha, p8.red, p8.green, p8.blue}), (std::vector<int>{255, 9, 9, 9}));
    EXPECT_EQ((std::vector<int>{p16.alpha, p16.red, p16.green, p16.blue}), (std::vector<int>{32768, 900, 900, 900}));
    EXPECT_EQ((std::vector<float>{pf.alpha, pf.red, pf.green, pf.blue}), (std::vector<float>{1, 0.25f, 0.25f, 0.25f}));
    EXPECT_TRUE(host.paddingIntact());
}

}  // namespace
