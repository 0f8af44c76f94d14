// Fuzz target: frames written by Kestrix.prm through the simulated Premiere
// Pro, everything taken from the input: the picture's size and pixels (8 or
// 16-bit, with or without alpha), the source's size (the export's size then
// set to the picture's), bit depth, packing, byte order, alpha, still
// sequence with a rate (a listed one or one saved settings bring), the time
// of each frame, and a host fault: a disk that fills up at a byte, an export
// file that cannot be opened, memory refused, a frame buffer refused, a suite
// missing when the instance starts, a render that is aborted, fails, gives no
// frame or one in the wrong format. It aborts when a frame is reported
// written but its file does not hold the rendered frame (header and every
// sample read back by the library), when a fault that leaves no room for the
// file is reported as success, or when the host's checks or its end-of-run
// accounting find anything.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/host_input.h"
#include "fuzz/input_bytes.h"
#include "fuzz/read_back.h"
#include "hosts/premiere/premiere_host.h"
#include "plugin_common/host_range.h"
#include "sdk/premiere/export_param_types.h"
#include "sdk/premiere/exporter_results.h"
#include "sdk/premiere/ppix_suite.h"
#include "sdk/premiere/sequence_render_suite.h"

namespace {

constexpr const char* kTarget = "fuzz_premiere_export";

namespace pr = kestrix::host::premiere;
using kestrix::fuzz::InputBytes;

constexpr PrPixelFormat k8 = PrPixelFormat_BGRA_4444_8u;
constexpr PrPixelFormat k16 = PrPixelFormat_BGRA_4444_16u;
constexpr PrTime kT = pr::kDefaultTicksPerSecond;

std::string gCase;

[[noreturn]] void fail(const std::string& what, const std::vector<std::string>& problems = {}) {
    std::fprintf(stderr, "%s: %s\n  case: %s\n", kTarget, what.c_str(), gCase.c_str());
    for (const std::string& p : problems) std::fprintf(stderr, "  problem: %s\n", p.c_str());
    std::abort();
}

struct Fault {
    const char* name;
    void (*apply)(pr::PremiereHost&, InputBytes&);
    bool leavesNoFile = false;
    const char* expected = nullptr;  // a problem the fault itself makes, found in its text
};

const Fault* gFault = nullptr;

std::vector<std::string> unexpected(std::vector<std::string> problems) {
    std::vector<std::string> left;
    for (std::string& p : problems)
        if (!gFault || !gFault->expected || p.find(gFault->expected) == std::string::npos) left.push_back(std::move(p));
    return left;
}

void noProblems(pr::PremiereHost& host, const char* when) {
    const std::vector<std::string> problems = unexpected(host.takeProblems());
    if (!problems.empty()) fail(std::string("host check failed ") + when, problems);
}

// The user's change of a setting; a value the settings refuse is fine.
void set(pr::PremiereHost& host, const char* identifier, const exOneParamValueRec& value) {
    std::string why;
    prMALError result = 0;
    if (host.setParam(identifier, value, &result, &why) && result != exportReturn_ErrNone)
        fail(std::string("validating ") + identifier + " returned " + std::to_string(result));
}

// The samples a rendered frame makes at `bits`: R, G, B (, A) from the top row.
std::vector<uint32_t> expectedSamples(const pr::Frame& frame, int bits, bool alpha) {
    std::vector<uint32_t> out;
    const int order[4] = {2, 1, 0, 3};
    const bool deep = frame.pixelFormat == k16;
    for (int32_t y = 0; y < frame.height; ++y)
        for (int32_t x = 0; x < frame.width; ++x)
            for (int k = 0; k < (alpha ? 4 : 3); ++k) {
                const uint32_t v = frame.at(x, y, order[k]);
                const uint32_t full = deep ? kestrix::plugin::fromHost16(uint16_t(v)) : v * 257;
                out.push_back(full >> (16 - bits));
            }
    return out;
}

// Memory refusals cover the host's frames too: the renderer then has none.
constexpr const char* kNoHostFrame = "the rendered frame could not be made";

const Fault kFaults[] = {
    {"none", [](pr::PremiereHost&, InputBytes&) {}},
    {"the disk fills up", [](pr::PremiereHost& h, InputBytes& in) { h.faults().diskSpace = in.below(12000); }},
    {"the export file cannot be opened", [](pr::PremiereHost& h, InputBytes&) { h.faults().failExportFileOpen = true; },
     true},
    {"no frame buffer", [](pr::PremiereHost& h, InputBytes&) { h.faults().failCreatePPix = true; }},
    {"memory refused after some",
     [](pr::PremiereHost& h, InputBytes& in) { h.memory().refuseAfter(int(in.below(4))); }, false, kNoHostFrame},
    {"one allocation refused", [](pr::PremiereHost& h, InputBytes&) { h.memory().refuseNext(1); }, false, kNoHostFrame},
    {"large blocks refused", [](pr::PremiereHost& h, InputBytes& in) { h.memory().refuseAbove(in.below(4096)); },
     false, kNoHostFrame},
    {"the render aborted",
     [](pr::PremiereHost& h, InputBytes&) { h.faults().render.result = suiteError_RenderAborted; }, true},
    {"the render fails", [](pr::PremiereHost& h, InputBytes&) { h.faults().render.result = suiteError_Fail; }, true},
    {"no frame rendered", [](pr::PremiereHost& h, InputBytes&) { h.faults().render.noFrame = true; }, true},
    {"a frame of the other format",
     [](pr::PremiereHost& h, InputBytes& in) { h.faults().render.pixelFormat = in.flag() ? k8 : k16; }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrix::fuzz::pinPlugin(kTarget, KESTRIX_PREMIERE_PLUGIN);
    InputBytes in(data, size);

    // The picture the sequence renders.
    const uint32_t width = in.below(24) + 1, height = in.below(8) + 1;
    const int pictureDepth = in.flag() ? 16 : 8;
    const int channels = int(in.below(4)) + 1;
    kestrix::png::Image picture;
    picture.reset(width, height, channels, pictureDepth);
    const std::vector<uint8_t> pixels = in.fill(picture.sampleCount() * 2);
    for (size_t i = 0; i < picture.sampleCount(); ++i)
        picture.setSample(i, uint16_t((pixels[2 * i] | pixels[2 * i + 1] << 8) & (pictureDepth == 8 ? 0xFF : 0xFFFF)));

    // The settings.
    const int depths[] = {8, 10, 12, 16};
    const int bits = in.pick(depths);
    const int packing = int(in.below(3));
    const bool bigEndian = in.flag(), alpha = in.flag();
    const bool otherSource = in.below(4) == 0;
    const bool stills = in.flag();
    const PrTime rates[] = {kT / 24, kT / 25, kT / 30000 * 1001, kT / 60, kT / 50, kT / 24000 * 1001, kT / 12, 8008};
    const uint32_t rate = in.below(9);  // 8: any rate
    const PrTime frameTicks = rate == 8 ? PrTime(in.u32() % uint32_t(kT) + 1) : rates[rate];
    const int frames = int(in.below(3)) + 1;

    pr::PremiereHost host(KESTRIX_PREMIERE_PLUGIN);
    if (host.startupExporter() != exportReturn_ErrNone) fail("start-up failed");
    pr::SourceInfo source;
    source.width = otherSource ? int32_t(in.below(64)) + 1 : int32_t(width);
    source.height = otherSource ? int32_t(in.below(64)) + 1 : int32_t(height);
    source.frameTicks = frameTicks;
    host.setSource(source);
    host.setPictures({picture});

    const Fault& fault = kFaults[in.below(sizeof kFaults / sizeof kFaults[0])];
    const bool suiteMissing = in.below(8) == 0;  // at the instance's start, instead
    gCase = std::to_string(width) + "x" + std::to_string(height) + " " + std::to_string(pictureDepth) + "-bit, " +
            std::to_string(channels) + " channels; " + std::to_string(bits) + " bits, packing " +
            std::to_string(packing) + (bigEndian ? ", big" : ", little") + (alpha ? ", alpha" : "") +
            (stills ? ", stills at " + std::to_string(frameTicks) : "") + "; fault: " +
            (suiteMissing ? "a suite missing at the start" : fault.name);

    if (suiteMissing) host.faults().missingSuites = {{kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion},
                                                     {kPrSDKPPixSuite, kPrSDKPPixSuiteVersion}};
    const bool begun = host.beginInstance() == exportReturn_ErrNone;
    host.faults().missingSuites.clear();
    if (begun) {
        if (host.generateDefaultParams() != exportReturn_ErrNone) fail("default parameters failed");
        if (host.postProcessParams() != exportReturn_ErrNone) fail("post-processing failed");
        set(host, "DPXBitDepth", pr::paramInt(bits));
        if (bits == 10 || bits == 12) set(host, "DPXPacking", pr::paramInt(packing));
        set(host, "DPXBigEndian", pr::paramBool(bigEndian));
        set(host, ADBEVideoAlpha, pr::paramBool(alpha));
        if (otherSource) {
            set(host, ADBEVideoWidth, pr::paramInt(int32_t(width)));
            set(host, ADBEVideoHeight, pr::paramInt(int32_t(height)));
        }
        if (stills) {
            set(host, ADBEStillSequence, pr::paramBool(true));
            std::string why;
            if (!host.setParam(ADBEVideoFPS, pr::paramTicks(frameTicks), nullptr, &why))
                host.storeParam(ADBEVideoFPS, pr::paramTicks(frameTicks));
        }
        noProblems(host, "while setting up");
    }
    const pr::Param* widthParam = host.params().find(ADBEVideoWidth);
    const pr::Param* heightParam = host.params().find(ADBEVideoHeight);
    const bool pictureSize = widthParam && heightParam && widthParam->values.value.intValue == int32_t(width) &&
                             heightParam->values.value.intValue == int32_t(height);

    if (!suiteMissing) {
        fault.apply(host, in);
        gFault = &fault;
    }
    const std::string path = kestrix::fuzz::inputPath(kTarget);
    for (int f = 0; f < frames; ++f) {
        const PrTime time = PrTime(in.below(100000)) * frameTicks;
        std::remove(path.c_str());
        pr::ExportedFile file;
        const prMALError result = host.exportFrame(time, path, &file);
        const std::vector<std::string> problems = unexpected(file.problems);
        if (!problems.empty()) fail("host check failed while exporting", problems);
        noProblems(host, "after an export");
        if (result != exportReturn_ErrNone) continue;
        if (!begun) fail("a frame was written by an instance that never began");
        if (suiteMissing) fail("a frame was written without the suites it needs");
        if (fault.leavesNoFile) fail("a frame was reported written under a fault that leaves no file");
        if (file.renders.size() != 1 || file.renders[0].delivered == 0) fail("a frame was written without a render");
        const pr::RenderRequest& render = file.renders[0];
        const bool deep = bits > 8;
        if (render.delivered != (deep ? k16 : k8)) fail("a frame of the wrong format was written");
        const kestrix::fuzz::WrittenFile w = kestrix::fuzz::readBack(path);
        if (!w.ok) fail("the written frame does not read back: " + w.why);
        const dpx::ElementRecord& e = w.header.elements[0];
        if (w.header.imageWidth() != uint32_t(render.width) || w.header.imageHeight() != uint32_t(render.height) ||
            e.bitDepth != bits || e.descriptor != (alpha ? 51 : 50) ||
            e.packing != (bits == 10 || bits == 12 ? packing : 0) ||
            (w.header.magic == dpx::kMagicSwapped) != bigEndian || w.header.fileSize != w.bytes)
            fail("the header does not say what was chosen");
        if (!pictureSize) continue;  // another size: the renderer's scaling is not repeated here
        const pr::Frame frame = pr::frameFromPicture(picture, render.delivered, !alpha);
        if (w.samples != expectedSamples(frame, bits, alpha)) fail("the samples differ from the rendered frame");
    }
    host.memory().clearRefusals();
    host.faults() = pr::HostFaults{};
    gFault = nullptr;

    if (host.instanceBegun() && host.endInstance() != exportReturn_ErrNone) fail("ending the instance failed");
    noProblems(host, "at the end");
    const std::vector<std::string> left = host.endOfRunProblems();
    if (!left.empty()) fail("the end of the run found something left behind", left);
    std::remove(path.c_str());
    return 0;
}
