/*
 * Drives the simulated host through an export and works out what the written file must hold. A
 * test usually runs begin, changes settings through set, choose or rate, and calls exportAt, which
 * writes into the fixture's temporary directory. The file then goes through readBack and atDepth,
 * the picture through rendered and expectedSamples, and both end as lists in R, G, B (, A) order
 * at the file's depth. The host lives from SetUp to TearDown, which ends an open instance and
 * fails the test on problems the host still reports.
 */
#include "tests/premiere/export_fixture.h"

#include <cstring>
#include <stdexcept>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "plugin_common/host_range.h"

namespace kestrix::test::premiere {

using kestrix::plugin::fromHost16;

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

kestrix::png::Image picture(uint32_t width, uint32_t height, int depth) {
    kestrix::png::Image p;
    p.reset(width, height, 4, depth);
    const uint32_t max = depth == 16 ? 65535 : 255;
    // The odd multiplier modulo a power of two reaches each of the max + 1 values once before it
    // repeats. Sample 6 is 47387 at 16 bits and 27 at 8.
    for (size_t i = 0; i < p.sampleCount(); ++i) p.setSample(i, uint16_t((i * 40503u + 977u) % (max + 1)));
    const uint16_t edges[] = {0, uint16_t(max), uint16_t(max / 2), uint16_t(max / 2 + 1), 1, uint16_t(max - 1)};
    for (size_t i = 0; i < 6 && i < p.sampleCount(); ++i) p.setSample(i, edges[i]);
    return p;
}

Written readBack(const std::string& path) {
    // ok stays false until the image is decoded, but bytes and header are kept from the steps that
    // worked.
    Written w;
    w.bytes = kestrix::test::readFile(path);
    InStream in;
    if (!in.open(path.c_str())) return w;
    dpx::Reader reader;
    reader.attachStream(&in);
    if (reader.loadHeader()) {
        w.header = reader.header;
        const bool deep = w.header.elements[0].bitDepth > 8;
        const size_t n = size_t(w.header.imageWidth()) * w.header.imageHeight() * w.header.componentCount(0);
        std::vector<uint8_t> bytes(n * (deep ? 2 : 1));
        if (reader.decodeImage(bytes.data(), deep ? dpx::SampleType::UInt16 : dpx::SampleType::UInt8,
                               w.header.elements[0].descriptor)) {
            w.samples.resize(n);
            for (size_t i = 0; i < n; ++i) {
                if (deep) std::memcpy(&w.samples[i], &bytes[2 * i], 2);
                else w.samples[i] = bytes[i];
            }
            w.ok = true;
        }
    }
    // The reader holds the address of a local stream, so it lets go before the stream is closed.
    reader.attachStream(nullptr);
    in.close();
    return w;
}

std::vector<uint32_t> expectedSamples(const pr::Frame& frame, int bitDepth, bool alpha) {
    std::vector<uint32_t> out;
    const int order[4] = {2, 1, 0, 3};
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
            for (int k = 0; k < (alpha ? 4 : 3); ++k) {
                const uint16_t v = frame.at(x, y, order[k]);
                // An 8-bit frame already has the file's values. A 16-bit 16384 becomes 32768, and
                // at 10 bits 32768 >> 6 = 512.
                out.push_back(bitDepth == 8 ? v : uint32_t(fromHost16(v)) >> (16 - bitDepth));
            }
    return out;
}

std::vector<uint32_t> atDepth(const Written& w) {
    const int depth = w.header.elements[0].bitDepth;
    std::vector<uint32_t> out;
    for (uint16_t v : w.samples) out.push_back(depth == 8 ? v : uint32_t(v) >> (16 - depth));
    return out;
}

void PremiereExport::SetUp() { host = std::make_unique<pr::PremiereHost>(KESTRIX_PREMIERE_PLUGIN); }

void PremiereExport::TearDown() {
    if (host->instanceBegun()) {
        EXPECT_EQ(exportReturn_ErrNone, host->endInstance());
    }
    const std::vector<std::string> problems = host->takeProblems();
    EXPECT_TRUE(problems.empty()) << joined(problems);
    const std::vector<std::string> left = host->endOfRunProblems();
    EXPECT_TRUE(left.empty()) << joined(left);
}

// A failed assertion here returns from begin alone; the test body goes on.
void PremiereExport::begin(const kestrix::png::Image& p, pr::SourceInfo source) {
    ASSERT_EQ(exportReturn_ErrNone, host->startupExporter());
    // The picture decides the size, whatever the caller's source says, so the frame and its
    // expected samples match.
    source.width = int32_t(p.width);
    source.height = int32_t(p.height);
    host->setSource(source);
    host->setPictures({p});
    ASSERT_EQ(exportReturn_ErrNone, host->beginInstance());
    ASSERT_EQ(exportReturn_ErrNone, host->generateDefaultParams());
    ASSERT_EQ(exportReturn_ErrNone, host->postProcessParams());
}

void PremiereExport::set(const char* identifier, const exOneParamValueRec& value) {
    std::string why;
    // Starts as a failure, so a call that succeeds without filling it in is caught.
    prMALError result = -1;
    ASSERT_TRUE(host->setParam(identifier, value, &result, &why)) << identifier << ": " << why;
    EXPECT_EQ(result, exportReturn_ErrNone);
}

void PremiereExport::choose(int depth, int packing, bool bigEndian, bool alpha) {
    set("DPXBitDepth", pr::paramInt(depth));
    // The depth goes first because it decides whether packing is enabled; at 8 and 16 bits the old
    // packing value stays.
    if (depth == 10 || depth == 12) set("DPXPacking", pr::paramInt(packing));
    set("DPXBigEndian", pr::paramBool(bigEndian));
    set(ADBEVideoAlpha, pr::paramBool(alpha));
}

// The still sequence comes first, as it enables the frame rate.
void PremiereExport::rate(PrTime ticks) {
    set(ADBEStillSequence, pr::paramBool(true));
    std::string why;
    if (!host->setParam(ADBEVideoFPS, pr::paramTicks(ticks), nullptr, &why)) {
        ASSERT_TRUE(host->storeParam(ADBEVideoFPS, pr::paramTicks(ticks)));
    }
}

const pr::Param& PremiereExport::param(const char* identifier) {
    const pr::Param* p = host->params().find(identifier);
    if (!p) throw std::runtime_error(std::string("no parameter ") + identifier);
    return *p;
}

prMALError PremiereExport::exportAt(PrTime time, const std::string& name, pr::ExportedFile* out,
                                    const pr::ExportCallOptions& options) {
    return host->exportFrame(time, dir.file(name), out, options);
}

pr::Frame PremiereExport::rendered(const kestrix::png::Image& p, bool deep, bool alpha) {
    return pr::frameFromPicture(p, deep ? k16 : k8, !alpha);
}

}  // namespace kestrix::test::premiere
