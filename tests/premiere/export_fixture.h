// What the exporter tests share: pictures to render, the files written read
// back by the library, the samples a rendered frame must become, and a test
// fixture holding the simulated Premiere Pro with Kestrix.prm loaded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "hosts/premiere/premiere_host.h"
#include "sdk/premiere/exporter_results.h"
#include "tests/support/testing.h"

namespace kestrix::test::premiere {

namespace pr = kestrix::host::premiere;

constexpr PrPixelFormat k8 = PrPixelFormat_BGRA_4444_8u;
constexpr PrPixelFormat k16 = PrPixelFormat_BGRA_4444_16u;
constexpr PrTime kT = pr::kDefaultTicksPerSecond;  // 254016000000

std::string joined(const std::vector<std::string>& lines);

// An RGBA picture whose samples differ everywhere, the extremes first.
kestrix::png::Image picture(uint32_t width, uint32_t height, int depth = 16);

// A written file read back by the library, samples as UInt8 or UInt16.
struct Written {
    bool ok = false;
    std::vector<uint8_t> bytes;
    dpx::HeaderRecord header;
    std::vector<uint16_t> samples;
};
Written readBack(const std::string& path);

// The DPX samples a rendered frame makes at `bitDepth`: R, G, B (, A) per
// pixel from the top row, 16-bit host values brought to the full range and
// cut to the depth.
std::vector<uint32_t> expectedSamples(const pr::Frame& frame, int bitDepth, bool alpha);

// The samples read back, at the element's own precision.
std::vector<uint32_t> atDepth(const Written& w);

class PremiereExport : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Start-up, an instance and its parameters for a source of the picture's size.
    void begin(const kestrix::png::Image& p, pr::SourceInfo source = {});
    void set(const char* identifier, const exOneParamValueRec& value);
    // Bit depth with its packing (10 and 12 bits), byte order and alpha.
    void choose(int depth, int packing, bool bigEndian, bool alpha);
    // Still sequence on, at the rate of `ticks` per frame (stored as saved
    // settings would bring it when it is none of the listed rates).
    void rate(PrTime ticks);
    const pr::Param& param(const char* identifier);
    prMALError exportAt(PrTime time, const std::string& name, pr::ExportedFile* out = nullptr,
                        const pr::ExportCallOptions& options = {});
    // The frame the host renders for the picture in the export's format.
    pr::Frame rendered(const kestrix::png::Image& p, bool deep, bool alpha);

    kestrix::test::TempDir dir;
    std::unique_ptr<pr::PremiereHost> host;
};

}  // namespace kestrix::test::premiere
