// Fuzz target: the input as a DPX file opened through the simulated Photoshop
// with Kestrix.8bi, every selector from filter to read finish, then a revert of
// the same file, then one more open under a host condition picked by the
// input's length (small tiles, a cancel, failing services). Besides memory errors it aborts on what the host finds left
// behind: handles, buffers, suites, file handles, a set data pointer, or any
// other host-side check that failed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dpx/header_record.h"
#include "fuzz/host_input.h"
#include "hosts/photoshop/photoshop_host.h"
#include "tests/support/memory_streams.h"

namespace {

constexpr const char* kTarget = "fuzz_photoshop_open";

namespace ps = kestrix::host::photoshop;

constexpr uint64_t kMaxDocumentBytes = uint64_t(4) << 20;  // 16-bit samples, every plane

// Whether a file with this header would make a document small enough to open
// quickly. Files whose header cannot be read are kept: they are refused early.
bool smallEnough(const uint8_t* data, size_t size) {
    kestrix::test::MemoryInStream stream(std::vector<uint8_t>(data, data + size));
    dpx::HeaderRecord h;
    if (!h.readFrom(stream)) return true;
    uint64_t planes = 0;
    for (int e = 0; e < dpx::kMaxElements; ++e)
        if (h.elements[e].descriptor != 0xFF) planes += static_cast<uint64_t>(h.componentCount(e));
    if (planes < 4) planes = 4;
    const uint64_t width = h.imageWidth(), height = h.imageHeight();
    if (width > kMaxDocumentBytes || height > kMaxDocumentBytes) return false;
    return width * height <= kMaxDocumentBytes / (planes * 2);
}

// Host conditions for the third open; the plug-in must refuse or open cleanly under each.
struct Condition {
    const char* name;
    void (*apply)(ps::OpenOptions&);
};

const Condition kConditions[] = {
    {"tiles of 3 rows", [](ps::OpenOptions& o) { o.tileHeight = 3; }},
    {"cancel at the second band", [](ps::OpenOptions& o) { o.tileHeight = 2, o.faults.cancelAtBand = 1; }},
    {"buffer allocation fails", [](ps::OpenOptions& o) { o.faults.allocateError = -108; }},
    {"header read fails in read continue", [](ps::OpenOptions& o) { o.faults.failHeaderReadInContinue = true; }},
    {"no property suite", [](ps::OpenOptions& o) { o.faults.noPropertySuite = true; }},
    {"handles from the basic suite", [](ps::OpenOptions& o) { o.faults.noHandleSuite = true; }},
    {"no revert support", [](ps::OpenOptions& o) { o.faults.noRevertSupport = true; }},
};

const char* gCondition = "none";

[[noreturn]] void fail(const ps::OpenReport& report, const char* what) {
    std::fprintf(stderr, "fuzz_photoshop_open: %s (host condition: %s)\n", what, gCondition);
    for (const std::string& p : report.problems) std::fprintf(stderr, "  problem: %s\n", p.c_str());
    for (const ps::SelectorResult& s : report.selectors)
        std::fprintf(stderr, "  %s -> %d\n", s.name.c_str(), s.result);
    std::fprintf(stderr, "  handles %zu, buffers %zu, suites %zu, files %d, data %s\n", report.handlesOutstanding,
                 report.buffersOutstanding, report.suitesUnreleased.size(), report.fileHandlesLeftOpen,
                 report.dataLeftNull ? "null" : "set");
    std::abort();
}

void check(const ps::OpenReport& report) {
    if (report.handlesOutstanding) fail(report, "handles left allocated");
    if (report.buffersOutstanding) fail(report, "buffers left allocated");
    if (!report.suitesUnreleased.empty()) fail(report, "suites not released");
    if (report.fileHandlesLeftOpen != 0) fail(report, "file handles left open");
    if (!report.dataLeftNull) fail(report, "data left set");
    if (report.opened == report.refused) fail(report, "neither opened nor refused");
    // The one problem a sound plug-in can meet: a document too large for this host.
    for (const std::string& p : report.problems)
        if (p != "not enough memory for the document") fail(report, "host check failed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kestrix::fuzz::pinPlugin(kTarget, KESTRIX_PHOTOSHOP_PLUGIN);
    if (!smallEnough(data, size)) return 0;
    kestrix::fuzz::writeInput(kTarget, data, size);
    ps::OpenOptions options;
    options.maxDocumentSamples = static_cast<int64_t>(kMaxDocumentBytes / 2);
    ps::PhotoshopHost host(KESTRIX_PHOTOSHOP_PLUGIN);
    check(host.open(kestrix::fuzz::inputPath(kTarget), options));
    // The second open of the same file hands back the revertInfo of the first.
    check(host.open(kestrix::fuzz::inputPath(kTarget), options));
    const Condition& condition = kConditions[size % (sizeof kConditions / sizeof kConditions[0])];
    condition.apply(options);
    gCondition = condition.name;
    check(host.open(kestrix::fuzz::inputPath(kTarget), options));
    gCondition = "none";
    std::remove(kestrix::fuzz::inputPath(kTarget).c_str());
    return 0;
}
