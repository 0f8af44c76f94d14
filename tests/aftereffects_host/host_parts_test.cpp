// Parts of the simulated After Effects on their own: sequence file names, the
// PNG form of worlds, and the world and memory suites called directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "hosts/aftereffects/aftereffects_host.h"
#include "hosts/aftereffects/frame_names.h"
#include "hosts/aftereffects/spec_suites.h"
#include "sdk/aftereffects/aegp_io_in_suite.h"
#include "sdk/aftereffects/aegp_io_out_suite.h"
#include "sdk/aftereffects/aegp_memory_suite.h"
#include "sdk/aftereffects/pf_world_suite.h"
#include "sdk/aftereffects/pf_world_transform_suite.h"
#include "tests/aftereffects_host/fixture_access.h"

namespace {

namespace ae = kestrix::host::aftereffects;

// Checks the simulated host piece by piece: pure conversions first (frame file names, then PNG
// samples to world pixels and back), then the suites, called through their function tables as a
// plug-in would. The suite tests share a fixture that builds a new host for each test, acquires
// suites by name and version and releases them at the end. Misuse is expected to return an error
// code and also to leave a line in the host's problem list, which the tests read after the calls
// and search by substring.
bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// The length of the run is the least number of digits, not a cut: 7 in #### gives 0007, while 12
// in a single # gives 12. A minus sign comes on top of the padded digits, so -3 in #### is -0003.
// Earlier runs stay as text, and so do hashes in a folder name.
TEST(FrameNames, TheLastRunOfHashesInTheFileNameIsTheNumber) {
    const struct {
        const char* pattern;
        long frame;
        const char* name;
    } cases[] = {
        {"out/plate_####.dpx", 7, "out/plate_0007.dpx"},
        {"plate_#.dpx", 12, "plate_12.dpx"},
        {"x_##_###.dpx", 5, "x_##_005.dpx"},
        {"a#b/plate.dpx", 3, "a#b/plate.dpx"},
        {"plate_####.dpx", -3, "plate_-0003.dpx"},
        {"plate.dpx", 1, "plate.dpx"},
    };
    for (const auto& c : cases) EXPECT_EQ(ae::frameFileName(c.pattern, c.frame), c.name) << c.pattern;
    EXPECT_TRUE(ae::namesEachFrame("out/p_#.dpx"));
    EXPECT_FALSE(ae::namesEachFrame("o#t/p.dpx"));
}

TEST(WorldImages, PngSamplesEnterEachDepthAndComeBack) {
    kestrix::png::Image grey;
    ASSERT_TRUE(grey.reset(3, 1, 2, 8));
    {
        // Grey and alpha interleaved: the pixels are (0, 255), (128, 64) and (255, 0). The grey of
        // the middle one must reach red, green and blue without being multiplied by its alpha of
        // 64.
        const uint16_t samples[] = {0, 255, 128, 64, 255, 0};
        for (size_t i = 0; i < 6; ++i) grey.setSample(i, samples[i]);
    }
    const ae::WorldImage w8 = ae::worldImageFromPng(grey, ae::WorldDepth::Bits8);
    // Full scale in a 16-bit world is 32768, not 65535, so 255 becomes 32768 and 128 becomes 128 x
    // 32768 / 255 = 16448.25, stored as 16448.
    const ae::WorldImage w16 = ae::worldImageFromPng(grey, ae::WorldDepth::Bits16);
    const ae::WorldImage wf = ae::worldImageFromPng(grey, ae::WorldDepth::Float32);
    EXPECT_EQ(w8.at(1, 0, ae::kGreen), 128);
    EXPECT_EQ(w8.at(1, 0, ae::kAlpha), 64);
    EXPECT_EQ(w16.at(0, 0, ae::kAlpha), 32768);
    EXPECT_EQ(w16.at(1, 0, ae::kBlue), 16448);  // 128 x 257 in the host's range
    EXPECT_FLOAT_EQ(wf.at(1, 0, ae::kRed), 128.0f / 255.0f);
    const kestrix::png::Image back = ae::pngFromWorldImage(w8);
    ASSERT_EQ(back.channels, 4);
    EXPECT_EQ(back.at(1, 0, 0), 128);
    EXPECT_EQ(back.at(1, 0, 3), 64);

    ae::WorldImage deep(1, 1, ae::WorldDepth::Bits16);
    // Scaled by 65535 / 32768 and rounded: 16384 gives 32767.5, so 32768, and 1 gives just under
    // 2, so 2. The alpha comes first in a world but last in the PNG, hence its check at index 3.
    deep.argb = {40000, 16384, 32768, 1};
    const kestrix::png::Image p16 = ae::pngFromWorldImage(deep);
    EXPECT_EQ(p16.bitDepth, 16);
    EXPECT_EQ(p16.at(0, 0, 0), 32768);
    EXPECT_EQ(p16.at(0, 0, 1), 65535);
    EXPECT_EQ(p16.at(0, 0, 2), 2);
    EXPECT_EQ(p16.at(0, 0, 3), 65535) << "above the range counts as full";

    ae::WorldImage floats(1, 1, ae::WorldDepth::Float32);
    // Floats outside 0 to 1 are clamped: 1.5 becomes 65535 and -0.2 becomes 0, while 0.5 gives
    // 32767.5 and rounds to 32768. NaN needs a rule of its own, since ordered comparisons with it
    // are false; it becomes 0.
    floats.argb = {std::numeric_limits<float>::quiet_NaN(), 1.5f, -0.2f, 0.5f};
    const kestrix::png::Image pf = ae::pngFromWorldImage(floats);
    EXPECT_EQ(pf.at(0, 0, 0), 65535);
    EXPECT_EQ(pf.at(0, 0, 1), 0);
    EXPECT_EQ(pf.at(0, 0, 2), 32768);
    EXPECT_EQ(pf.at(0, 0, 3), 0) << "NaN alpha";
}

class SuitesDirectly : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture's control state is reset before the host is built with that fixture. A
        // failure here ends SetUp and skips the test body, but TearDown still runs; with nothing
        // acquired it leaves the null host alone.
        ASSERT_NE(kestrix::fixture::resetFixtureControl(), nullptr);
        host = std::make_unique<ae::AfterEffectsHost>(KESTRIX_AE_FIXTURE);
    }

    // Suite must be the table type that belongs to this name and version, because the cast from
    // void is unchecked. A failed acquire is a non-fatal failure, as a fatal assertion cannot be
    // used in a function that returns a value, so callers check the pointer before using it.
    template <typename Suite>
    const Suite* acquire(const char* name, int32_t version) {
        const void* suite = nullptr;
        EXPECT_EQ(host->suites().acquire(name, version, &suite), kSPNoError) << name;
        acquired.emplace_back(name, version);
        return static_cast<const Suite*>(suite);
    }

    void TearDown() override {
        for (const auto& [name, version] : acquired) host->suites().release(name.c_str(), version);
    }

    std::unique_ptr<ae::AfterEffectsHost> host;
    std::vector<std::pair<std::string, int32_t>> acquired;
};

TEST_F(SuitesDirectly, WorldsArePaddedAndCopiesNeedEqualFormatsAndWorldsOfTheHost) {
    const auto* worlds = acquire<PF_WorldSuite2>(kPFWorldSuite, kPFWorldSuiteVersion2);
    const auto* transform = acquire<PF_WorldTransformSuite1>(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1);
    ASSERT_TRUE(worlds && transform);
    PF_EffectWorld a{}, b{}, c{};
    ASSERT_EQ(worlds->PF_NewWorld(nullptr, 3, 2, 1, PF_PixelFormat_ARGB32, &a), PF_Err_NONE);
    ASSERT_EQ(worlds->PF_NewWorld(nullptr, 3, 2, 1, PF_PixelFormat_ARGB64, &b), PF_Err_NONE);
    ASSERT_EQ(worlds->PF_NewWorld(nullptr, 6, 1, 0, PF_PixelFormat_ARGB32, &c), PF_Err_NONE);
    // Packed rows would take 12 and 24 bytes. The host's rows are longer, so code that steps by
    // width instead of rowbytes lands in the wrong place from the second row on.
    EXPECT_GT(a.rowbytes, 3 * 4);
    EXPECT_GT(b.rowbytes, 3 * 8);
    EXPECT_TRUE(std::all_of(static_cast<uint8_t*>(a.data), static_cast<uint8_t*>(a.data) + 12,
                            [](uint8_t v) { return v == 0; }))
        << "cleared";
    PF_PixelFormat format = 0;
    EXPECT_EQ(worlds->PF_GetPixelFormat(&b, &format), PF_Err_NONE);
    EXPECT_EQ(format, PF_PixelFormat_ARGB64);

    EXPECT_EQ(transform->copy(nullptr, &a, &b, nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    const PF_Rect outside{0, 0, 4, 2};
    EXPECT_EQ(transform->copy(nullptr, &a, &c, &outside, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    // A 3 x 2 world onto 6 x 1: each destination pixel takes its nearest source pixel.
    for (A_long y = 0; y < 2; ++y)
        for (A_long x = 0; x < 3; ++x) static_cast<uint8_t*>(a.data)[y * a.rowbytes + x * 4 + 1] = uint8_t(10 * y + x);
    // Columns follow the same centre rule as the row: (2x + 1) * 3 / 12 in integers gives 0, 0, 1,
    // 1, 2, 2 for x = 0 to 5. Row 1 holds 10, 11 and 12, so each of them appears twice.
    ASSERT_EQ(transform->copy(nullptr, &a, &c, nullptr, nullptr), PF_Err_NONE);
    const uint8_t expected[] = {10, 10, 11, 11, 12, 12};  // source row (2 * 0 + 1) * 2 / 2 = 1
    for (int x = 0; x < 6; ++x) EXPECT_EQ(static_cast<uint8_t*>(c.data)[x * 4 + 1], expected[x]) << x;

    PF_EffectWorld stranger = a;
    uint8_t pixels[64] = {};
    // The pixel address is the one difference from a, and it is enough for the host to disown the
    // world. The ARGB64 left in format must then be overwritten with the invalid value.
    stranger.data = pixels;
    EXPECT_EQ(worlds->PF_GetPixelFormat(&stranger, &format), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(format, PF_PixelFormat_INVALID);
    PF_EffectWorld resized = a;
    // Here the address is one the host knows but the width no longer matches, which is recorded as
    // a separate problem.
    resized.width = 2;
    EXPECT_EQ(worlds->PF_GetPixelFormat(&resized, &format), PF_Err_BAD_CALLBACK_PARAM);

    PF_EffectWorld none;
    // Filled with garbage so that the null data pointer checked below must have been written by
    // the refused call.
    std::memset(&none, 0xEE, sizeof none);
    EXPECT_EQ(worlds->PF_NewWorld(nullptr, -1, 2, 0, PF_PixelFormat_ARGB32, &none), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(none.data, nullptr);
    for (PF_EffectWorld* w : {&a, &b, &c}) EXPECT_EQ(worlds->PF_DisposeWorld(nullptr, w), PF_Err_NONE);
    EXPECT_EQ(worlds->PF_DisposeWorld(nullptr, &a), PF_Err_BAD_CALLBACK_PARAM) << "twice";

    const std::vector<std::string> problems = host->problems();
    EXPECT_TRUE(anyContains(problems, "copy between worlds of different pixel formats"));
    EXPECT_TRUE(anyContains(problems, "copy with a rectangle outside its world"));
    EXPECT_TRUE(anyContains(problems, "PF_GetPixelFormat of a world this host did not make"));
    EXPECT_TRUE(anyContains(problems, "PF_GetPixelFormat of a world whose size or rowbytes were changed"));
    EXPECT_TRUE(anyContains(problems, "PF_DisposeWorld of a world this host did not make"));
}

TEST_F(SuitesDirectly, MemoryMisuseIsRecordedNotCrashedOn) {
    const auto* mem = acquire<AEGP_MemorySuite1>(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    ASSERT_NE(mem, nullptr);
    AEGP_MemHandle h = nullptr;
    ASSERT_EQ(mem->AEGP_NewMemHandle(42, "Test", 10, AEGP_MemFlag_CLEAR, &h), A_Err_NONE);
    AEGP_MemSize size = 0;
    EXPECT_EQ(mem->AEGP_GetMemHandleSize(h, &size), A_Err_NONE);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(mem->AEGP_UnlockMemHandle(h), A_Err_PARAMETER);
    void* p = nullptr;
    EXPECT_EQ(mem->AEGP_LockMemHandle(h, &p), A_Err_NONE);
    EXPECT_EQ(mem->AEGP_LockMemHandle(h, &p), A_Err_NONE) << "locks count";
    EXPECT_EQ(mem->AEGP_UnlockMemHandle(h), A_Err_NONE);
    EXPECT_EQ(mem->AEGP_UnlockMemHandle(h), A_Err_NONE);
    EXPECT_EQ(mem->AEGP_FreeMemHandle(h), A_Err_NONE);
    // h still holds its old value, so the host must recognise it as no longer allocated. The
    // refused lock also nulls p, which still pointed at the freed block.
    EXPECT_EQ(mem->AEGP_FreeMemHandle(h), A_Err_PARAMETER);
    EXPECT_EQ(mem->AEGP_LockMemHandle(h, &p), A_Err_PARAMETER);
    EXPECT_EQ(p, nullptr);
    // A non-null start value shows that the refused request of 2^40 bytes writes null to its
    // output.
    AEGP_MemHandle huge = reinterpret_cast<AEGP_MemHandle>(1);
    EXPECT_EQ(mem->AEGP_NewMemHandle(42, "Huge", AEGP_MemSize(1) << 40, AEGP_MemFlag_CLEAR, &huge), A_Err_ALLOC);
    EXPECT_EQ(huge, nullptr);

    const std::vector<std::string> problems = host->problems();
    EXPECT_TRUE(anyContains(problems, "AEGP_UnlockMemHandle of a handle that is not locked (Test)"));
    EXPECT_TRUE(anyContains(problems, "AEGP_FreeMemHandle of a handle that is not allocated"));
    EXPECT_TRUE(anyContains(problems, "AEGP_LockMemHandle of a handle that is not allocated"));
}

// Under the host's memory limit a handle of exactly the limit is granted and
// one byte more is refused with A_Err_ALLOC.
TEST_F(SuitesDirectly, MemoryHandleOfExactlyTheLimit) {
    const auto* mem = acquire<AEGP_MemorySuite1>(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    ASSERT_NE(mem, nullptr);
    constexpr AEGP_MemSize kLimit = 1000;
    host->memory().refuseAbove(kLimit);
    AEGP_MemHandle h = nullptr;
    ASSERT_EQ(mem->AEGP_NewMemHandle(42, "At the limit", kLimit, AEGP_MemFlag_CLEAR, &h), A_Err_NONE);
    AEGP_MemSize size = 0;
    EXPECT_EQ(mem->AEGP_GetMemHandleSize(h, &size), A_Err_NONE);
    EXPECT_EQ(size, kLimit);
    AEGP_MemHandle over = reinterpret_cast<AEGP_MemHandle>(1);
    EXPECT_EQ(mem->AEGP_NewMemHandle(42, "Over the limit", kLimit + 1, AEGP_MemFlag_CLEAR, &over), A_Err_ALLOC);
    EXPECT_EQ(over, nullptr);
    EXPECT_EQ(mem->AEGP_FreeMemHandle(h), A_Err_NONE);
    host->memory().clearRefusals();
    // The 1001-byte request is the one refusal counted, and the total survives clearRefusals.
    EXPECT_EQ(host->memory().totals().refusals, 1u);
}

TEST_F(SuitesDirectly, SpecsHandOutPathsForThePluginToFreeAndHandBackEarlierOptions) {
    const auto* mem = acquire<AEGP_MemorySuite1>(kAEGPMemorySuite, kAEGPMemorySuiteVersion1);
    const auto* in = acquire<AEGP_IOInSuite5>(kAEGPIOInSuite, kAEGPIOInSuiteVersion5);
    const auto* out = acquire<AEGP_IOOutSuite7>(kAEGPIOOutSuite, kAEGPIOOutSuiteVersion7);
    ASSERT_TRUE(mem && in && out);
    ae::InSpec& footage = host->newInSpec("/tmp/d\xc3\xa9j\xc3\xa0.dpx");
    const AEIO_InSpecH inH = ae::SpecSuites::handleOf(footage);
    AEGP_MemHandle path = nullptr;
    ASSERT_EQ(in->AEGP_GetInSpecFilePath(inH, &path), A_Err_NONE);
    ASSERT_NE(path, nullptr);
    const auto block = host->memory().findHandle(reinterpret_cast<kestrix::host::HostMemory::Handle>(path));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->owner, "plug-in 42") << "the plug-in frees it";
    const std::u16string expected = u"/tmp/d\u00e9j\u00e0.dpx";
    // 13 UTF-16 units and a terminator make 28 bytes, though the UTF-8 path given to the host has
    // 15. The size is asserted before the block is read as a terminated string.
    ASSERT_EQ(block->size, (expected.size() + 1) * 2);
    EXPECT_EQ(std::u16string(static_cast<const char16_t*>(block->data)), expected);
    EXPECT_EQ(mem->AEGP_FreeMemHandle(path), A_Err_NONE);

    ae::OutSpec& output = host->newOutSpec();
    AEGP_MemHandle none = reinterpret_cast<AEGP_MemHandle>(1);
    EXPECT_EQ(out->AEGP_GetOutSpecFilePath(ae::SpecSuites::handleOf(output), &none), A_Err_NONE);
    EXPECT_EQ(none, nullptr) << "an output without a file";
    output.fps.reset();
    // This is 24 in 16.16 fixed point. An output without a frame rate reports success and writes
    // nothing, so a caller has to set its own default first.
    A_Fixed fps = 0x00180000;
    EXPECT_EQ(out->AEGP_GetOutSpecFPS(ae::SpecSuites::handleOf(output), &fps), A_Err_NONE);
    EXPECT_EQ(fps, 0x00180000) << "left as it was";

    AEGP_MemHandle first = nullptr, second = nullptr;
    ASSERT_EQ(mem->AEGP_NewMemHandle(42, "First", 4, AEGP_MemFlag_CLEAR, &first), A_Err_NONE);
    ASSERT_EQ(mem->AEGP_NewMemHandle(42, "Second", 4, AEGP_MemFlag_CLEAR, &second), A_Err_NONE);
    void* old = reinterpret_cast<void*>(1);
    EXPECT_EQ(in->AEGP_SetInSpecOptionsHandle(inH, first, &old), A_Err_NONE);
    EXPECT_EQ(old, nullptr);
    EXPECT_EQ(in->AEGP_SetInSpecOptionsHandle(inH, second, &old), A_Err_NONE);
    EXPECT_EQ(old, first) << "the earlier handle comes back";
    int notAHandle = 0;
    // A pointer that is no memory handle is refused and leaves the attached handle as it was, so
    // second is still read back below.
    EXPECT_EQ(in->AEGP_SetInSpecOptionsHandle(inH, &notAHandle, &old), A_Err_PARAMETER);
    void* attached = nullptr;
    EXPECT_EQ(in->AEGP_GetInSpecOptionsHandle(inH, &attached), A_Err_NONE);
    EXPECT_EQ(attached, second);
    mem->AEGP_FreeMemHandle(first);
    mem->AEGP_FreeMemHandle(second);
    // The spec still points at second, which was just freed; clearing it keeps the host from
    // holding a stale handle.
    footage.options = nullptr;

    int stranger = 0;
    A_short depth = 0;
    EXPECT_EQ(in->AEGP_GetInSpecDepth(reinterpret_cast<AEIO_InSpecH>(&stranger), &depth), A_Err_PARAMETER);
    const std::vector<std::string> problems = host->problems();
    EXPECT_TRUE(anyContains(problems, "AEGP_SetInSpecOptionsHandle with a handle that is not allocated"));
    EXPECT_TRUE(anyContains(problems, "AEGP_GetInSpecDepth of an in-spec the host did not hand over"));
}

}  // namespace
