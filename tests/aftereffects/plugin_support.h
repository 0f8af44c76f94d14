// What the suites that drive Kestrix.aex through the simulated After Effects
// share: the plug-in's path, DPX files on disk, and what a world holds after
// a draw of them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hosts/aftereffects/aftereffects_host.h"
#include "tests/support/dpx_fixture.h"

namespace kestrix::test::aeplugin {

namespace ae = kestrix::host::aftereffects;
namespace fixture = kestrix::test::fixture;

// The built Kestrix.aex.
extern const std::string kPlugin;

// Writes a hand-laid file of the layout with reproducible random samples;
// returns the samples (file order).
std::vector<uint64_t> writeDpx(const std::string& path, const fixture::Layout& layout, uint32_t seed = 1,
                               const fixture::HeaderEdit& edit = {});

// The world sample of file sample v of a `bitDepth` element.
float worldSample(uint8_t bitDepth, uint64_t v, ae::WorldDepth depth);
float fullAlpha(ae::WorldDepth depth);

// The frame a full-size draw of the file gives: R, G, B, A taken by the
// descriptor (50, 51, 52, or one component as grey).
ae::WorldImage expectedFrame(const fixture::Layout& layout, const std::vector<uint64_t>& samples,
                             ae::WorldDepth depth);

// Whether a world after a draw still holds what the host handed over.
bool untouched(const ae::WorldImage& frame);

// The index of the first differing sample, or -1.
long firstDifference(const ae::WorldImage& a, const ae::WorldImage& b);

// A frame of reproducible values in the world's range, the extremes first.
ae::WorldImage randomFrame(int32_t width, int32_t height, ae::WorldDepth depth, uint32_t seed);

// What a world value becomes in an element of `bitDepth` (8, 10, 12, 16).
uint32_t storedSample(float world, ae::WorldDepth depth, uint8_t bitDepth);

// The outputs the module writes: 8 and 16-bit RGB and RGBA worlds.
struct OutputDepth {
    A_short code;
    ae::WorldDepth depth;
    int components;  // 3 (descriptor 50) or 4 (51)
};
inline constexpr OutputDepth kOutputDepths[] = {{AEIO_Depth_24, ae::WorldDepth::Bits8, 3},
                                                {AEIO_Depth_32, ae::WorldDepth::Bits8, 4},
                                                {AEIO_Depth_48, ae::WorldDepth::Bits16, 3},
                                                {AEIO_Depth_64, ae::WorldDepth::Bits16, 4}};

// The samples written from `frame` in file order (R, G, B, A).
std::vector<uint32_t> storedSamples(const ae::WorldImage& frame, int components, uint8_t bitDepth);

// A 64-byte options record.
std::vector<uint8_t> optionsRecord(uint8_t bitDepth, uint8_t packing, uint8_t bigEndian);

std::string joined(const std::vector<std::string>& lines);

// A test with a simulated After Effects that has loaded the plug-in and that
// must end clean: nothing left allocated, locked, open or acquired.
class PluginTest : public ::testing::Test {
protected:
    void TearDown() override;
    ae::AfterEffectsHost& load(const ae::LoadOptions& options = {});

    std::unique_ptr<ae::AfterEffectsHost> host;
};

}  // namespace kestrix::test::aeplugin
