// Kestrix.aex against absurd headers and failing allocations: every refusal
// is the entry's own result code, no frame buffer is asked for an image the
// file cannot hold, and the host's accounting shows nothing left behind.
#include <gtest/gtest.h>

#include <string>

#include "sdk/aftereffects/ae_errors.h"
#include "tests/aftereffects/plugin_support.h"
#include "tests/support/absurd_headers.h"
#include "tests/support/new_fault.h"
#include "tests/support/testing.h"

namespace {

using namespace kestrix::test::aeplugin;
using kestrix::test::TempDir;
namespace new_fault = kestrix::test::new_fault;

const std::string kLibrary = "Kestrix.aex";

bool askedForBuffer(const ae::AfterEffectsHost& host) {
    for (const ae::MemoryEvent& e : const_cast<ae::AfterEffectsHost&>(host).memoryEvents())
        if (e.description == "DPX Buffer") return true;
    return false;
}

}  // namespace

// Absurd headers are refused by the in-spec with 9997, before any frame
// buffer, the host's memory never past a few kilobytes.
TEST(AeLimits, AbsurdHeadersAreRefusedByTheInSpec) {
    TempDir dir;
    for (const fixture::AbsurdHeader& c : fixture::absurdHeaders()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("absurd.dpx");
        writeDpx(path, fixture::absurdHeaderBase(), 1, c.edit);
        ae::AfterEffectsHost host(kPlugin);
        const ae::ImportReport report = host.importFile(path);
        EXPECT_TRUE(report.importable);
        EXPECT_EQ(report.resultOf("AEIO_InitInSpecFromFile"), AEIO_Err_UNREADABLE_FILE);
        EXPECT_FALSE(askedForBuffer(host));
        EXPECT_LT(host.memory().totals().peakBytes, 64u * 1024u);
        const ae::ShutdownReport end = host.shutdown();
        EXPECT_TRUE(end.clean()) << joined(end.problems);
    }
}

// A file replaced after its in-spec was made by one of the same size whose
// data are not all there: the draw refuses it with 9997 before its buffer.
TEST(AeLimits, ADrawRefusesDataTheFileDoesNotHold) {
    TempDir dir;
    const std::string path = dir.file("plate.dpx");
    const fixture::Layout l = fixture::sized(64, 40);
    writeDpx(path, l);
    ae::AfterEffectsHost host(kPlugin);
    ae::InSpec& in = host.newInSpec();
    ASSERT_EQ(host.initInSpecFromFile(in, path), 0);
    std::vector<uint8_t> bytes = kestrix::test::readFile(path);
    bytes.resize(bytes.size() - 64 * 3);  // the last row
    kestrix::test::writeFile(path, bytes);
    ae::WorldImage frame;
    EXPECT_EQ(host.drawSparseFrame(in, ae::DrawRequest{}, frame), AEIO_Err_UNREADABLE_FILE);
    EXPECT_TRUE(untouched(frame));
    EXPECT_FALSE(askedForBuffer(host));
    host.disposeInSpec(in);
    const ae::ShutdownReport end = host.shutdown();
    EXPECT_TRUE(end.clean()) << joined(end.problems);
}

// std::bad_alloc at each allocation the module makes in turn, for the in-spec,
// the draw and the output of a frame: each call returns its own code (9997,
// 9997, 9995), nothing stays allocated; then the call succeeds.
TEST(AeLimits, EachFailingAllocationGivesTheEntrysCode) {
    TempDir dir;
    const std::string path = dir.file("plate.dpx");
    fixture::Layout l = fixture::sized(9, 7);
    l.descriptor = 51;
    l.bitDepth = 10;
    l.packing = 1;
    writeDpx(path, l);
    ae::AfterEffectsHost host(kPlugin);
    const size_t before = host.memory().outstanding().size();

    A_Err result = 0;
    int failures = new_fault::failEachAllocation(
        kLibrary,
        [&] {
            ae::InSpec& in = host.newInSpec();
            result = host.initInSpecFromFile(in, path);
            host.disposeInSpec(in);
        },
        [&](uint64_t n) {
            SCOPED_TRACE("in-spec, allocation " + std::to_string(n));
            EXPECT_EQ(result, AEIO_Err_UNREADABLE_FILE);
            EXPECT_EQ(host.memory().outstanding().size(), before);
        });
    EXPECT_GT(failures, 0);
    EXPECT_EQ(result, 0);

    ae::InSpec& in = host.newInSpec();
    ASSERT_EQ(host.initInSpecFromFile(in, path), 0);
    const size_t withSpec = host.memory().outstanding().size();
    for (const ae::WorldDepth depth : {ae::WorldDepth::Bits16, ae::WorldDepth::Float32}) {
        SCOPED_TRACE(ae::worldDepthName(depth));
        ae::DrawRequest request;
        request.depth = depth;
        ae::WorldImage reference;
        ASSERT_EQ(host.drawSparseFrame(in, request, reference), 0);
        ae::WorldImage frame;
        failures = new_fault::failEachAllocation(
            kLibrary,
            [&] {
                frame = ae::WorldImage();
                result = host.drawSparseFrame(in, request, frame);
            },
            [&](uint64_t n) {
                SCOPED_TRACE("draw, allocation " + std::to_string(n));
                // A row task the pool has no room to queue runs in the calling
                // thread: then the frame comes whole.
                if (result == 0) {
                    EXPECT_EQ(firstDifference(frame, reference), -1);
                } else {
                    EXPECT_EQ(result, AEIO_Err_UNREADABLE_FILE);
                }
                EXPECT_EQ(host.memory().outstanding().size(), withSpec);
            });
        EXPECT_GT(failures, 0);
        EXPECT_EQ(result, 0);
    }
    host.disposeInSpec(in);

    ae::OutSpec& out = host.newOutSpec(dir.file("out.dpx"));
    host.attachOptions(out, optionsRecord(10, 1, 1));
    ASSERT_EQ(host.initOutputSpec(out), 0);
    const size_t withOut = host.memory().outstanding().size();
    const ae::WorldImage frame = randomFrame(9, 7, ae::WorldDepth::Bits16, 3);
    failures = new_fault::failEachAllocation(
        kLibrary, [&] { result = host.outputFrame(out, frame); },
        [&](uint64_t n) {
            SCOPED_TRACE("output, allocation " + std::to_string(n));
            EXPECT_EQ(result, AEIO_Err_WRITE_FAILED);
            EXPECT_EQ(host.memory().outstanding().size(), withOut);
        });
    EXPECT_GT(failures, 0);
    EXPECT_EQ(result, 0);
    host.disposeOutputOptions(out);
    EXPECT_TRUE(host.problems().empty()) << joined(host.problems());
    const ae::ShutdownReport end = host.shutdown();
    EXPECT_TRUE(end.clean()) << joined(end.problems);
}

// The host refusing its own allocations in turn during each entry: the entry
// fails with a code or succeeds, and nothing is left allocated.
TEST(AeLimits, EachRefusedHostAllocationLeavesNothingBehind) {
    TempDir dir;
    const std::string path = dir.file("plate.dpx");
    writeDpx(path, fixture::sized(9, 7));
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE("host allocations before the refusals: " + std::to_string(n));
        ae::AfterEffectsHost host(kPlugin);
        ae::ImportOptions options;
        options.faults.refuseAllocationsAfter = n;
        const ae::ImportReport report = host.importFile(path, options);
        if (report.resultOf("AEIO_InitInSpecFromFile") == 0) {
            EXPECT_NE(report.resultOf("AEIO_DrawSparseFrame"), ae::kNotCalled);
        }
        ae::ExportOptions exporting;
        exporting.output.pathPattern = dir.file("out.dpx");
        exporting.frames = {randomFrame(9, 7, ae::WorldDepth::Bits8, 1)};
        exporting.faults.during = "AEIO_OutputFrame";
        exporting.faults.refuseAllocationsAfter = n;
        const ae::ExportReport written = host.exportFrames(exporting);
        const A_Err code = written.resultOf("AEIO_OutputFrame");
        // 9996: the host could not make the path handle.
        EXPECT_TRUE(code == 0 || code == AEIO_Err_WRITE_FAILED || code == A_Err_ALLOC || code == AEIO_Err_NO_FILE)
            << code;
        const ae::ShutdownReport end = host.shutdown();
        EXPECT_TRUE(end.clean()) << joined(end.problems);
    }
}
