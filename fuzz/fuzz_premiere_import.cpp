// Fuzz target: the input as a DPX file imported through the simulated Premiere
// Pro with Kestrix.prm: start-up, open, file info, time info, analysis, a frame
// in each pixel format, quiet and reopen, one more frame, close and shut-down,
// under a host condition picked by the input's length (failing services, frames
// of another size or format, a closed file). Besides memory errors it aborts on
// what the host finds left behind (memory, locked handles, suites, frames, file
// handles), on any other host-side check that failed, and on results outside
// the importer's documented ones.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "hosts/premiere/premiere_host.h"
#include "sdk/premiere/importer_results.h"
#include "sdk/win32/windows.h"
#include "tests/support/memory_streams.h"

namespace {

namespace pr = kestrix::host::premiere;

constexpr uint64_t kMaxFrameBytes = uint64_t(4) << 20;  // 'Bgra' pixels, plus the decode buffer

// Whether a file with this header makes frames small enough to import
// quickly. Files whose header cannot be read are kept: they are refused early.
bool smallEnough(const uint8_t* data, size_t size) {
    kestrix::test::MemoryInStream stream(std::vector<uint8_t>(data, data + size));
    dpx::HeaderRecord h;
    if (!h.readFrom(stream)) return true;
    const uint64_t width = h.imageWidth(), height = h.imageHeight();
    const uint64_t components = std::max<uint64_t>(h.componentCount(0), 4);
    if (width > kMaxFrameBytes || height > kMaxFrameBytes) return false;
    return width * height <= kMaxFrameBytes / (8 + components * 2);
}

const std::string& inputPath() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/fuzz_premiere_import-" + std::to_string(getpid()) + ".dpx";
    }();
    return path;
}

// What the host does differently for one input.
struct Condition {
    const char* name;
    pr::HostSettings settings;
    void (*faults)(pr::PremiereHost&);
    int32_t widthChange = 0;          // frames asked for this much wider than the file
    PrPixelFormat otherFormat = 0;    // a further frame asked for in this format
    bool frameOfClosedFile = false;   // a frame asked for after imQuietFile
    int32_t analysisBuffer = 256;
};

pr::HostSettings settings(csSDK_uint32 application, int32_t padding) {
    pr::HostSettings s;
    s.applicationCode = application;
    s.framePadding = padding;
    return s;
}

const pr::HostSettings kPremiere = settings(kAppPremierePro, 32);

const Condition kConditions[] = {
    {"none", kPremiere, nullptr},
    {"rows without padding", settings(kAppPremierePro, 0), nullptr},
    {"memory refused after two allocations", kPremiere, [](pr::PremiereHost& h) { h.memory().refuseAfter(2); }},
    {"memory refused above 4 KB", kPremiere, [](pr::PremiereHost& h) { h.memory().refuseAbove(4096); }},
    {"CreatePPix refuses", kPremiere, [](pr::PremiereHost& h) { h.faults().failCreatePPix = true; }},
    {"no PPix Suite", kPremiere, [](pr::PremiereHost& h) { h.faults().missingSuites = {{"Premiere PPix Suite", 1}}; }},
    {"no PPix Creator Suite", kPremiere,
     [](pr::PremiereHost& h) { h.faults().missingSuites = {{"Premiere PPix Creator Suite", 1}}; }},
    {"no basic suite", kPremiere, [](pr::PremiereHost& h) { h.faults().noBasicSuite = true; }},
    {"frames a pixel wider", kPremiere, nullptr, 1},
    {"frames a pixel narrower", kPremiere, nullptr, -1},
    {"a pixel format not offered", kPremiere, nullptr, 0, 0x41524742 /* 'BGRA' */},
    {"a frame of the quiet file", kPremiere, nullptr, 0, 0, true},
    {"an analysis buffer of 10 bytes", kPremiere, nullptr, 0, 0, false, 10},
    {"After Effects", settings(kAppAfterEffects, 32), nullptr},
};

const Condition* gCondition = &kConditions[0];

[[noreturn]] void fail(pr::PremiereHost& host, const std::string& what) {
    std::fprintf(stderr, "fuzz_premiere_import: %s (host condition: %s)\n", what.c_str(), gCondition->name);
    for (const pr::SelectorCall& c : host.calls()) std::fprintf(stderr, "  %s -> %d\n", c.name.c_str(), c.result);
    std::abort();
}

void expectOneOf(pr::PremiereHost& host, const char* selector, prMALError result, std::initializer_list<prMALError> allowed) {
    if (std::find(allowed.begin(), allowed.end(), result) == allowed.end())
        fail(host, std::string(selector) + " returned " + std::to_string(result));
}

void checkHost(pr::PremiereHost& host, const char* when) {
    const std::vector<std::string> problems = host.takeProblems();
    if (!problems.empty()) fail(host, std::string(when) + ": " + problems.front());
}

void frame(pr::PremiereHost& host, pr::FileId id, const imFileInfoRec8& info, PrPixelFormat format) {
    pr::FrameRequest request;
    request.width = info.vidInfo.imageWidth + gCondition->widthChange;
    request.height = info.vidInfo.imageHeight;
    request.pixelFormat = format;
    pr::Frame delivered;
    const prMALError result = host.sourceVideo(id, request, &delivered);
    expectOneOf(host, "imGetSourceVideo", result, {imNoErr, imFrameErr});
    if (result == imNoErr && (delivered.width != request.width || delivered.height != request.height))
        fail(host, "imGetSourceVideo delivered a frame of another size");
    checkHost(host, "imGetSourceVideo");
}

void import(pr::PremiereHost& host) {
    imImportInfoRec init{};
    const prMALError started = host.initImporter(&init);
    if (gCondition->settings.applicationCode == kAppAfterEffects) {
        expectOneOf(host, "imInit", started, {imOtherErr});
        return;
    }
    expectOneOf(host, "imInit", started, {imNoErr});
    pr::FileId id = 0;
    const prMALError opened = host.openFile(inputPath(), &id);
    expectOneOf(host, "imOpenFile8", opened, {imNoErr, imBadFile});
    checkHost(host, "imOpenFile8");
    if (opened == imNoErr) {
        imFileInfoRec8 info{};
        const prMALError described = host.getInfo(id, &info);
        expectOneOf(host, "imGetInfo8", described, {imNoErr, imBadFile});
        checkHost(host, "imGetInfo8");
        pr::TimeInfo time;
        expectOneOf(host, "imGetTimeInfo8", host.timeInfo(id, &time), {imNoErr, imNoTimecode, imFrameErr});
        pr::AnalysisText text;
        expectOneOf(host, "imAnalysis", host.analysis(id, gCondition->analysisBuffer, &text), {imNoErr});
        checkHost(host, "imGetTimeInfo8 and imAnalysis");
        if (described == imNoErr) {
            for (PrPixelFormat format : {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_16u})
                frame(host, id, info, format);
            if (gCondition->otherFormat) frame(host, id, info, gCondition->otherFormat);
            expectOneOf(host, "imQuietFile", host.quietFile(id), {imNoErr});
            if (gCondition->frameOfClosedFile) frame(host, id, info, info.vidInfo.subType);
            expectOneOf(host, "imOpenFile8 (again)", host.reopenFile(id), {imNoErr, imBadFile});
            frame(host, id, info, info.vidInfo.subType);
        }
    }
    host.quietFile(id);
    host.closeFile(id);
    checkHost(host, "imCloseFile");
    expectOneOf(host, "imShutdown", host.shutdownImporter(), {imNoErr});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept loaded for the whole run, as Premiere Pro keeps its plug-ins: each
    // input's host then loads and unloads it without unmapping its code.
    static const HMODULE pinned = LoadLibraryA(KESTRIX_PREMIERE_PLUGIN);
    if (!pinned) {
        std::fprintf(stderr, "fuzz_premiere_import: cannot load %s\n", KESTRIX_PREMIERE_PLUGIN);
        std::abort();
    }
    if (!smallEnough(data, size)) return 0;
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            std::fprintf(stderr, "fuzz_premiere_import: cannot write %s\n", inputPath().c_str());
            std::abort();
        }
    }
    gCondition = &kConditions[size % (sizeof kConditions / sizeof kConditions[0])];
    {
        pr::PremiereHost host(KESTRIX_PREMIERE_PLUGIN, gCondition->settings);
        if (gCondition->faults) gCondition->faults(host);
        import(host);
        checkHost(host, "the import");
        const std::vector<std::string> left = host.endOfRunProblems();
        if (!left.empty()) fail(host, "left behind: " + left.front());
    }
    gCondition = &kConditions[0];
    std::remove(inputPath().c_str());
    return 0;
}
