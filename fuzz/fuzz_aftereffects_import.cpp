// Fuzz target: the input as a DPX file imported through the simulated After
// Effects with Kestrix.aex: verified, described as footage, its text asked for,
// and drawn into a world of each depth at the footage's size and at another;
// then imported once more under a host condition picked by the input (its
// length): failing suites, memory, worlds or files, an abort, a project round
// trip. Besides memory errors it aborts on what the host finds left behind:
// handles, suites, worlds, file handles, or any other host-side check that
// failed, during a call, at the end of an import or at the end of the run.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "fuzz/host_input.h"
#include "hosts/aftereffects/aftereffects_host.h"
#include "tests/support/memory_streams.h"

namespace {

constexpr const char* kTarget = "fuzz_aftereffects_import";

namespace ae = kestrix::host::aftereffects;

constexpr uint64_t kMaxPixels = uint64_t(1) << 18;  // float worlds take 16 bytes a pixel

// Whether the footage this header describes is small enough to draw quickly.
// Files whose header cannot be read are kept: they are refused early.
bool smallEnough(const uint8_t* data, size_t size) {
    kestrix::test::MemoryInStream stream(std::vector<uint8_t>(data, data + size));
    dpx::HeaderRecord h;
    if (!h.readFrom(stream)) return true;
    const uint64_t width = h.imageWidth(), height = h.imageHeight();
    return width <= kMaxPixels && height <= kMaxPixels && width * height <= kMaxPixels;
}

// Host conditions for the last import; the plug-in must refuse or import cleanly under each.
struct Condition {
    const char* name;
    void (*apply)(ae::ImportOptions&, ae::AfterEffectsHost&);
    const char* expected = nullptr;  // a problem the condition itself makes, found in its text
};

void missing(ae::ImportOptions& o, const char* suite) {
    o.faults.during = "AEIO_DrawSparseFrame";
    o.faults.missingSuites = {suite};
}

const Condition kConditions[] = {
    {"iteration on 8 threads", [](ae::ImportOptions&, ae::AfterEffectsHost& h) { h.setIterateThreads(8); }},
    {"abort after the first row", [](ae::ImportOptions& o, ae::AfterEffectsHost&) { o.draw.abortAtRow = 0; }},
    {"interrupts without a refcon", [](ae::ImportOptions& o, ae::AfterEffectsHost&) { o.draw.noInterruptRefcon = true; }},
    {"interrupts without abort0", [](ae::ImportOptions& o, ae::AfterEffectsHost&) { o.draw.noAbortFunction = true; }},
    {"no memory suite while drawing", [](ae::ImportOptions& o, ae::AfterEffectsHost&) { missing(o, "AEGP Memory Suite"); }},
    {"no world suite while drawing", [](ae::ImportOptions& o, ae::AfterEffectsHost&) { missing(o, "PF World Suite"); }},
    {"no iterate suite while drawing", [](ae::ImportOptions& o, ae::AfterEffectsHost&) { missing(o, "AEGP Iterate Suite"); }},
    {"no world transform suite while drawing",
     [](ae::ImportOptions& o, ae::AfterEffectsHost&) { missing(o, "PF World Transform Suite"); }},
    {"no IO in suite while describing",
     [](ae::ImportOptions& o, ae::AfterEffectsHost&) {
         o.faults.during = "AEIO_InitInSpecFromFile";
         o.faults.missingSuites = {"AEGP IO In Suite"};
     }},
    {"the DPX buffer refused", [](ae::ImportOptions& o, ae::AfterEffectsHost&) { o.faults.memory.refuseDescription = "DPX Buffer"; }},
    {"the DPX buffer cannot be locked",
     [](ae::ImportOptions& o, ae::AfterEffectsHost&) { o.faults.memory.lockFailsDescription = "DPX Buffer"; }},
    {"the input options refused",
     [](ae::ImportOptions& o, ae::AfterEffectsHost&) { o.faults.memory.refuseDescription = "Input Options"; }},
    {"every allocation refused while drawing",
     [](ae::ImportOptions& o, ae::AfterEffectsHost&) {
         o.faults.during = "AEIO_DrawSparseFrame";
         o.faults.refuseAllocationsAfter = 0;
     }},
    {"PF_NewWorld fails", [](ae::ImportOptions& o, ae::AfterEffectsHost&) { o.faults.newWorldFails = true; }},
    {"a read fails while drawing",
     [](ae::ImportOptions& o, ae::AfterEffectsHost&) {
         o.faults.during = "AEIO_DrawSparseFrame";
         o.faults.disk.failReadFile = 1;
     }},
    {"a read fails while describing",
     [](ae::ImportOptions& o, ae::AfterEffectsHost&) {
         o.faults.during = "AEIO_InitInSpecFromFile";
         o.faults.disk.failReadFile = 1;
     }},
    {"the file cannot be opened to draw",
     [](ae::ImportOptions& o, ae::AfterEffectsHost&) {
         o.faults.during = "AEIO_DrawSparseFrame";
         o.faults.disk.failCreateFile = 1;
     }},
    {"a seek fails while drawing",
     [](ae::ImportOptions& o, ae::AfterEffectsHost&) {
         o.faults.during = "AEIO_DrawSparseFrame";
         o.faults.disk.failSeek = 1;
     }},
    // A handle the system refuses to close stays open: the host counts it.
    {"closing a file fails", [](ae::ImportOptions& o, ae::AfterEffectsHost&) { o.faults.disk.failCloseHandle = 1; },
     "file handle(s) left open"},
    {"a project round trip and the sequence options",
     [](ae::ImportOptions& o, ae::AfterEffectsHost&) {
         o.projectRoundTrip = true;
         o.sequenceOptions = true;
     }},
};

const Condition kNoCondition{"none", nullptr};
const Condition* gCondition = &kNoCondition;
std::string gDraw = "none";

bool unexpected(const std::vector<std::string>& problems) {
    for (const std::string& p : problems)
        if (!gCondition->expected || p.find(gCondition->expected) == std::string::npos) return true;
    return false;
}

[[noreturn]] void fail(const std::vector<std::string>& problems, const std::vector<ae::CallRecord>& calls,
                       const char* what) {
    std::fprintf(stderr, "fuzz_aftereffects_import: %s (draw: %s; host condition: %s)\n", what, gDraw.c_str(),
                 gCondition->name);
    for (const std::string& p : problems) std::fprintf(stderr, "  problem: %s\n", p.c_str());
    for (const ae::CallRecord& c : calls) std::fprintf(stderr, "  %s -> %d\n", c.entry.c_str(), c.result);
    std::abort();
}

void check(const ae::ImportReport& report) {
    if (unexpected(report.problems)) fail(report.problems, report.calls, "host check failed");
    if (report.drawn && (report.frame.argb.size() != size_t(report.frame.width) * size_t(report.frame.height) * 4))
        fail(report.problems, report.calls, "the drawn frame has another size than its world");
}

ae::ImportReport import(ae::AfterEffectsHost& host, const ae::ImportOptions& options) {
    gDraw = std::string(ae::worldDepthName(options.draw.depth)) + " bits at " +
            (options.draw.width ? std::to_string(options.draw.width) + "x" + std::to_string(options.draw.height)
                                : std::string("the footage's size"));
    const ae::ImportReport report = host.importFile(kestrix::fuzz::inputPath(kTarget), options);
    check(report);
    return report;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrix::fuzz::pinPlugin(kTarget, KESTRIX_AFTEREFFECTS_PLUGIN);
    if (!smallEnough(data, size)) return 0;
    kestrix::fuzz::writeInput(kTarget, data, size);
    ae::LoadOptions load;
    load.iterateThreads = 2;
    ae::AfterEffectsHost host(KESTRIX_AFTEREFFECTS_PLUGIN, load);

    // Every world depth, at the footage's size and at another.
    ae::ImportOptions options;
    const ae::ImportReport first = import(host, options);
    const A_long width = first.inSpec.width.value_or(0), height = first.inSpec.height.value_or(0);
    for (ae::WorldDepth depth : {ae::WorldDepth::Bits8, ae::WorldDepth::Bits16, ae::WorldDepth::Float32}) {
        if (!first.inSpec.depth) break;  // not footage: nothing to draw
        options.draw.depth = depth;
        options.draw.width = options.draw.height = 0;
        if (depth != ae::WorldDepth::Bits8) import(host, options);
        options.draw.width = width / 2 + 1;
        options.draw.height = height + 2;
        import(host, options);
    }

    const Condition& condition = kConditions[size % (sizeof kConditions / sizeof kConditions[0])];
    ae::ImportOptions faulty;
    faulty.draw.depth = size / 7 % 3 == 0 ? ae::WorldDepth::Bits8
                        : size / 7 % 3 == 1 ? ae::WorldDepth::Bits16
                                            : ae::WorldDepth::Float32;
    condition.apply(faulty, host);
    gCondition = &condition;
    import(host, faulty);
    gDraw = "none";
    const ae::ShutdownReport end = host.shutdown();
    if (unexpected(end.problems)) fail(end.problems, {}, "the end of the run found something left behind");
    gCondition = &kNoCondition;
    std::remove(kestrix::fuzz::inputPath(kTarget).c_str());
    return 0;
}
