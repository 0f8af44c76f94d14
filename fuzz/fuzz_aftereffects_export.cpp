// Fuzz target: one frame written by Kestrix.aex through the simulated After
// Effects, everything taken from the input: the frame's size and pixels, the
// output depth code, the earlier options record (or none), the options
// dialog's actions, a project round trip, the header's rate, interlace and
// aspect, and a host fault while the frame is written (or during every
// entry): a disk that fills up at a byte, files that cannot be created,
// failing seeks and flushes, memory refused or not locked, a suite or a world
// refused, a frame in a format the output cannot take. It aborts when the
// frame is reported written but the file does not hold it (header and every
// sample read back by the library), when a fault that leaves no room for the
// file is reported as success, or when the host's checks or its end-of-run
// accounting find anything.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/dialog_script.h"
#include "fuzz/host_input.h"
#include "fuzz/input_bytes.h"
#include "fuzz/options_record_bytes.h"
#include "fuzz/read_back.h"
#include "hosts/aftereffects/aftereffects_host.h"
#include "plugin_common/host_range.h"
#include "sdk/aftereffects/ae_errors.h"

namespace {

constexpr const char* kTarget = "fuzz_aftereffects_export";

namespace ae = kestrix::host::aftereffects;
using kestrix::fuzz::InputBytes;

std::string gCase;

[[noreturn]] void fail(const std::string& what, const ae::ExportReport* report = nullptr) {
    std::fprintf(stderr, "%s: %s\n  case: %s\n", kTarget, what.c_str(), gCase.c_str());
    if (report) {
        for (const std::string& p : report->problems) std::fprintf(stderr, "  problem: %s\n", p.c_str());
        for (const ae::CallRecord& c : report->calls) std::fprintf(stderr, "  %s -> %d\n", c.entry.c_str(), c.result);
    }
    std::abort();
}

// Mostly records frames can be written with; some the module must refuse.
std::optional<std::vector<uint8_t>> pickRecord(InputBytes& in) {
    const uint8_t depths[] = {8, 10, 12, 16, 8, 10, 12, 16, 32, 111, 0};
    const uint8_t packings[] = {0, 1, 2, 0, 1, 2, 3, 255};
    const uint32_t kind = in.below(16);
    if (kind == 15) return std::nullopt;
    if (kind == 14) return in.fill(in.below(80));  // any bytes, any size
    return kestrix::fuzz::optionsRecord(in.pick(depths), in.pick(packings), uint8_t(in.below(3)));
}

// A record frames are written with (the exporter's rule, from its options).
bool writable(const std::vector<uint8_t>& r) {
    const uint8_t bits = r[1];
    if (bits == 8 || bits == 16) return true;
    return (bits == 10 || bits == 12) && r[2] <= 2;
}

// What a world value becomes in an element of `bits`.
uint32_t stored(float world, ae::WorldDepth depth, int bits) {
    const uint32_t full = depth == ae::WorldDepth::Bits8 ? uint32_t(world) * 257
                                                         : kestrix::plugin::fromHost16(uint16_t(world));
    return full >> (16 - bits);
}

struct Fault {
    const char* name;
    void (*apply)(ae::HostFaults&, InputBytes&);
    bool leavesNoFile = false;  // the frame cannot be written whatever else happens
};

const Fault kFaults[] = {
    {"none", [](ae::HostFaults&, InputBytes&) {}},
    {"the disk fills up", [](ae::HostFaults& f, InputBytes& in) { f.disk.writeLimit = in.below(12000); }},
    {"the file cannot be created", [](ae::HostFaults& f, InputBytes&) { f.disk.failCreateFile = 1; }, true},
    {"seeks fail", [](ae::HostFaults& f, InputBytes& in) { f.disk.failSeek = int(in.below(4)) + 1; }},
    {"flushes fail", [](ae::HostFaults& f, InputBytes& in) { f.disk.failFlush = int(in.below(3)) + 1; }},
    {"writes fail", [](ae::HostFaults& f, InputBytes&) { f.disk.writeLimit = 0; }, true},
    {"the DPX buffer refused", [](ae::HostFaults& f, InputBytes&) { f.memory.refuseDescription = "DPX Buffer"; }, true},
    {"the DPX buffer not locked",
     [](ae::HostFaults& f, InputBytes&) { f.memory.lockFailsDescription = "DPX Buffer"; }, true},
    {"allocations refused after some",
     [](ae::HostFaults& f, InputBytes& in) { f.refuseAllocationsAfter = int(in.below(6)); }},
    {"no iterate suite", [](ae::HostFaults& f, InputBytes&) { f.missingSuites = {"AEGP Iterate Suite"}; }},
    {"no memory suite", [](ae::HostFaults& f, InputBytes&) { f.missingSuites = {"AEGP Memory Suite"}; }},
    {"no IO out suite", [](ae::HostFaults& f, InputBytes&) { f.missingSuites = {"AEGP IO Out Suite"}; }},
    {"no world suite", [](ae::HostFaults& f, InputBytes&) { f.missingSuites = {"PF World Suite"}; }},
    {"PF_NewWorld fails", [](ae::HostFaults& f, InputBytes&) { f.newWorldFails = true; }},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrix::fuzz::pinPlugin(kTarget, KESTRIX_AFTEREFFECTS_PLUGIN);
    InputBytes in(data, size);

    const int32_t width = int32_t(in.below(24)) + 1, height = int32_t(in.below(8)) + 1;
    // The depths the module offers (grey outputs are the options target's).
    const A_short codes[] = {AEIO_Depth_24, AEIO_Depth_32, AEIO_Depth_48, AEIO_Depth_64};
    ae::ExportOptions options;
    options.output.pathPattern = kestrix::fuzz::inputPath(kTarget);
    options.output.depth = in.pick(codes);
    options.output.earlierOptions = pickRecord(in);
    if (in.below(4) == 0) options.dialogScript = kestrix::fuzz::pickDialogScript(in);
    options.projectRoundTrip = in.below(4) == 0;
    if (in.flag()) options.output.fps.reset();
    else options.output.fps = A_Fixed(in.u32());
    options.output.interlace.type = in.flag() ? FIEL_Type_INTERLACED : FIEL_Type_FRAME_RENDERED;
    options.output.hsf = {A_long(in.below(20)), A_u_long(in.below(20))};

    // The frame: rendered from a picture at the output's depth, or handed over
    // as a world as it is (of the output's depth, or a float world the output cannot take).
    const uint32_t how = in.below(4);
    std::optional<ae::WorldDepth> worldDepth;  // set when the frame is handed over as a world
    if (how == 0 || how == 1) {
        worldDepth = how == 1 ? ae::WorldDepth::Float32
                     : options.output.depth == AEIO_Depth_48 || options.output.depth == AEIO_Depth_64
                         ? ae::WorldDepth::Bits16
                         : ae::WorldDepth::Bits8;
        ae::WorldImage frame(width, height, *worldDepth);
        const std::vector<uint8_t> bytes = in.fill(frame.argb.size() * 2);
        for (size_t i = 0; i < frame.argb.size(); ++i) {
            const uint16_t v = uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
            frame.argb[i] = *worldDepth == ae::WorldDepth::Bits8    ? float(v & 0xFF)
                            : *worldDepth == ae::WorldDepth::Bits16 ? float(v % 32769)
                                                                    : float(v) / 65535.0f;
        }
        options.frames = {frame};
    } else {
        kestrix::png::Image picture;
        const int depth = how == 2 ? 8 : 16;
        picture.reset(uint32_t(width), uint32_t(height), 4, depth);
        const std::vector<uint8_t> bytes = in.fill(picture.sampleCount() * 2);
        for (size_t i = 0; i < picture.sampleCount(); ++i)
            picture.setSample(i, uint16_t((bytes[2 * i] | bytes[2 * i + 1] << 8) & (depth == 8 ? 0xFF : 0xFFFF)));
        options.pngFrames = {picture};
    }

    const Fault& fault = kFaults[in.below(sizeof kFaults / sizeof kFaults[0])];
    fault.apply(options.faults, in);
    // Suites refused at every entry would also keep the module from freeing
    // the options at the end: those faults cover the frame only.
    const bool everyEntry = in.below(4) == 0 && options.faults.missingSuites.empty();
    if (!everyEntry) options.faults.during = "AEIO_OutputFrame";

    gCase = std::to_string(width) + "x" + std::to_string(height) + ", depth " + std::to_string(options.output.depth) +
            ", record " + (options.output.earlierOptions ? std::to_string(options.output.earlierOptions->size()) +
                                                               " bytes"
                                                         : std::string("none")) +
            ", dialog \"" + options.dialogScript.value_or("none") + "\", fault: " + fault.name +
            (everyEntry ? " (every entry)" : "");

    ae::LoadOptions load;
    load.iterateThreads = 2;
    ae::AfterEffectsHost host(KESTRIX_AFTEREFFECTS_PLUGIN, load);
    const std::string& path = options.output.pathPattern;
    std::remove(path.c_str());
    const ae::ExportReport report = host.exportFrames(options);
    if (!report.problems.empty()) fail("host check failed", &report);

    const A_Err result = report.resultOf("AEIO_OutputFrame");
    if (result == 0) {
        if (!report.options) fail("a frame was written without an options record", &report);
        const std::vector<uint8_t>& r = *report.options;
        if (!writable(r)) fail("a frame was written with a record the exporter cannot write", &report);
        if (fault.leavesNoFile) fail("a frame was reported written under a fault that leaves no file", &report);
        const ae::WorldImage frame =
            options.frames.empty() ? ae::worldImageFromPng(options.pngFrames[0], [&] {
                ae::WorldDepth d = ae::WorldDepth::Bits8;
                ae::worldDepthOfCode(report.depth, d);
                return d;
            }())
                                   : options.frames[0];
        if (frame.depth == ae::WorldDepth::Float32) fail("a float world was reported written", &report);
        const kestrix::fuzz::WrittenFile w = kestrix::fuzz::readBack(path);
        if (!w.ok) fail("the written frame does not read back: " + w.why, &report);
        const int bits = r[1];
        const int components = report.depth == AEIO_Depth_32 || report.depth == AEIO_Depth_64 ? 4 : 3;
        const dpx::ElementRecord& e = w.header.elements[0];
        if (w.header.imageWidth() != uint32_t(width) || w.header.imageHeight() != uint32_t(height) ||
            e.bitDepth != bits || e.descriptor != (components == 4 ? 51 : 50) ||
            e.packing != (bits == 8 || bits == 16 ? 0 : r[2]) ||
            (w.header.magic == dpx::kMagicSwapped) != (r[3] != 0))
            fail("the header does not say what was chosen", &report);
        const int channel[4] = {ae::kRed, ae::kGreen, ae::kBlue, ae::kAlpha};
        size_t i = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                for (int k = 0; k < components; ++k, ++i)
                    if (w.samples[i] != stored(frame.at(x, y, channel[k]), frame.depth, bits))
                        fail("sample " + std::to_string(i) + " reads " + std::to_string(w.samples[i]) + ", expected " +
                             std::to_string(stored(frame.at(x, y, channel[k]), frame.depth, bits)),
                             &report);
    } else if (result == ae::kNotCalled && report.options && !everyEntry) {
        fail("the host never handed the frame to the module", &report);
    }
    std::remove(path.c_str());

    const ae::ShutdownReport end = host.shutdown();
    if (!end.problems.empty()) {
        for (const std::string& p : end.problems) std::fprintf(stderr, "  problem: %s\n", p.c_str());
        fail("the end of the run found something left behind");
    }
    return 0;
}
