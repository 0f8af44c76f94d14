// Kestrix.prm against absurd headers and failing allocations: every refusal
// is the selector's own result code, no frame is allocated for an image the
// file cannot hold, and the host's end-of-run accounting shows nothing left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "hosts/premiere/premiere_host.h"
#include "sdk/premiere/importer_results.h"
#include "tests/premiere/export_fixture.h"
#include "tests/support/absurd_headers.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/new_fault.h"
#include "tests/support/testing.h"

namespace {

namespace pr = kestrix::host::premiere;
namespace fixture = kestrix::test::fixture;
namespace new_fault = kestrix::test::new_fault;
using kestrix::test::premiere::joined;
using kestrix::test::premiere::k16;
using kestrix::test::premiere::k8;

const std::string kLibrary = "Kestrix.prm";

void expectNothingLeft(pr::PremiereHost& host) {
    const std::vector<std::string> problems = host.takeProblems();
    EXPECT_TRUE(problems.empty()) << joined(problems);
    const std::vector<std::string> left = host.endOfRunProblems();
    EXPECT_TRUE(left.empty()) << joined(left);
}

pr::FrameRequest requestFor(int32_t width, int32_t height, PrPixelFormat format) {
    pr::FrameRequest request;
    request.width = width;
    request.height = height;
    request.pixelFormat = format;
    return request;
}

}  // namespace

// Absurd headers are refused when the file is described (imBadFile), and a
// frame asked for anyway is refused (imFrameErr) before the host frame and
// the decode buffer; the host's memory never passes a few kilobytes.
TEST(PremiereLimits, AbsurdHeadersAreRefusedWhenDescribed) {
    kestrix::test::TempDir dir;
    for (const fixture::AbsurdHeader& c : fixture::absurdHeaders()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("absurd.dpx");
        const fixture::Layout l = fixture::absurdHeaderBase();
        kestrix::test::writeFile(path, fixture::file(l, fixture::rampSamples(l), c.edit));
        dpx::HeaderRecord h = fixture::header(l, 0);
        c.edit(h);
        pr::PremiereHost host(KESTRIX_PREMIERE_PLUGIN);
        ASSERT_EQ(imNoErr, host.initImporter());
        pr::FileId id = 0;
        ASSERT_EQ(imNoErr, host.openFile(path, &id));
        imFileInfoRec8 info{};
        EXPECT_EQ(imBadFile, host.getInfo(id, &info));
        pr::Frame frame;
        const int32_t w = int32_t(std::min<uint32_t>(h.pixelsPerLine, INT32_MAX));
        const int32_t ht = int32_t(std::min<uint32_t>(h.linesPerElement, INT32_MAX));
        EXPECT_EQ(imFrameErr, host.sourceVideo(id, requestFor(w, ht, k16), &frame));
        EXPECT_EQ(imFrameErr, host.sourceVideo(id, requestFor(w, ht, k8), &frame));
        EXPECT_LT(host.memory().totals().peakBytes, 64u * 1024u);
        EXPECT_EQ(imNoErr, host.closeFile(id));
        EXPECT_EQ(imNoErr, host.shutdownImporter());
        expectNothingLeft(host);
    }
}

// A run-length encoded element of a sensible size is still described; its
// frames are refused.
TEST(PremiereLimits, AnElementTheReaderCannotDecodeIsDescribedNotDelivered) {
    kestrix::test::TempDir dir;
    const std::string path = dir.file("rle.dpx");
    const fixture::Layout l = fixture::sized(16, 4);
    kestrix::test::writeFile(path, fixture::file(l, fixture::rampSamples(l),
                                                 [](dpx::HeaderRecord& h) { h.elements[0].encoding = 1; }));
    pr::PremiereHost host(KESTRIX_PREMIERE_PLUGIN);
    ASSERT_EQ(imNoErr, host.initImporter());
    pr::FileId id = 0;
    ASSERT_EQ(imNoErr, host.openFile(path, &id));
    imFileInfoRec8 info{};
    EXPECT_EQ(imNoErr, host.getInfo(id, &info));
    EXPECT_EQ(info.vidInfo.imageWidth, 16);
    pr::Frame frame;
    EXPECT_EQ(imFrameErr, host.sourceVideo(id, requestFor(16, 4, k8), &frame));
    EXPECT_EQ(imNoErr, host.closeFile(id));
    EXPECT_EQ(imNoErr, host.shutdownImporter());
    expectNothingLeft(host);
}

// std::bad_alloc at each allocation the importer makes in turn: describing
// the file answers imBadFile, a frame imFrameErr, and nothing is left; then
// each succeeds.
TEST(PremiereLimits, EachFailingAllocationOfTheImporterGivesItsCode) {
    kestrix::test::TempDir dir;
    const std::string path = dir.file("still.dpx");
    fixture::Layout l = fixture::sized(11, 5);
    l.descriptor = 51;
    l.bitDepth = 12;
    l.packing = 1;
    kestrix::test::writeFile(path, fixture::file(l, fixture::rampSamples(l)));
    pr::PremiereHost host(KESTRIX_PREMIERE_PLUGIN);
    ASSERT_EQ(imNoErr, host.initImporter());

    prMALError result = 0;
    int failures = new_fault::failEachAllocation(
        kLibrary,
        [&] {
            pr::FileId id = 0;
            ASSERT_EQ(imNoErr, host.openFile(path, &id));
            imFileInfoRec8 info{};
            result = host.getInfo(id, &info);
            host.closeFile(id);
        },
        [&](uint64_t n) {
            SCOPED_TRACE("get info, allocation " + std::to_string(n));
            EXPECT_EQ(result, imBadFile);
            const std::vector<std::string> problems = host.takeProblems();
            EXPECT_TRUE(problems.empty()) << joined(problems);
        });
    EXPECT_GT(failures, 0);
    EXPECT_EQ(result, imNoErr);

    pr::FileId id = 0;
    ASSERT_EQ(imNoErr, host.openFile(path, &id));
    imFileInfoRec8 info{};
    ASSERT_EQ(imNoErr, host.getInfo(id, &info));
    for (const PrPixelFormat format : {k16, k8}) {
        pr::Frame reference;
        ASSERT_EQ(imNoErr, host.sourceVideo(id, requestFor(11, 5, format), &reference));
        pr::Frame frame;
        failures = new_fault::failEachAllocation(
            kLibrary,
            [&] {
                frame = pr::Frame{};
                result = host.sourceVideo(id, requestFor(11, 5, format), &frame);
            },
            [&](uint64_t n) {
                SCOPED_TRACE("source video, allocation " + std::to_string(n));
                // A row task the pool has no room to queue runs in the calling
                // thread: then the frame comes whole.
                if (result == imNoErr) {
                    EXPECT_EQ(frame.pixels, reference.pixels);
                } else {
                    EXPECT_EQ(result, imFrameErr);
                }
                const std::vector<std::string> problems = host.takeProblems();
                EXPECT_TRUE(problems.empty()) << joined(problems);
            });
        EXPECT_GT(failures, 0);
        EXPECT_EQ(result, imNoErr);
    }
    EXPECT_EQ(imNoErr, host.closeFile(id));
    EXPECT_EQ(imNoErr, host.shutdownImporter());
    expectNothingLeft(host);
}

// The host refusing its own allocations in turn during an import: each
// selector answers a code, and nothing is left.
TEST(PremiereLimits, EachRefusedHostAllocationOfAnImportLeavesNothing) {
    kestrix::test::TempDir dir;
    const std::string path = dir.file("still.dpx");
    const fixture::Layout l = fixture::sized(11, 5);
    kestrix::test::writeFile(path, fixture::file(l, fixture::rampSamples(l)));
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE("host allocations before the refusals: " + std::to_string(n));
        pr::PremiereHost host(KESTRIX_PREMIERE_PLUGIN);
        host.memory().refuseAfter(n);
        const pr::ImportReport report = host.importFile(path);
        host.memory().clearRefusals();
        expectNothingLeft(host);
    }
}

namespace kestrix::test::premiere {

// std::bad_alloc at each allocation of an export, in turn: the export answers
// exportReturn_ErrIO (14), and nothing is left; then it writes the file.
TEST_F(PremiereExport, EachFailingAllocationOfAnExportGivesItsCode) {
    begin(picture(6, 4));
    choose(10, 1, true, true);
    prMALError result = 0;
    const int failures = new_fault::failEachAllocation(
        kLibrary, [&] { result = exportAt(0, "frame.dpx"); },
        [&](uint64_t n) {
            SCOPED_TRACE("export, allocation " + std::to_string(n));
            EXPECT_EQ(result, exportReturn_ErrIO);
            const std::vector<std::string> problems = host->takeProblems();
            EXPECT_TRUE(problems.empty()) << joined(problems);
        });
    EXPECT_GT(failures, 0);
    EXPECT_EQ(result, exportReturn_ErrNone);
    EXPECT_TRUE(readBack(dir.file("frame.dpx")).ok);
}

// The host refusing its allocations in turn during an export: 7 or 14 or a
// written file, and nothing left.
TEST_F(PremiereExport, EachRefusedHostAllocationOfAnExportLeavesNothing) {
    begin(picture(6, 4));
    choose(16, 0, false, false);
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE("host allocations before the refusals: " + std::to_string(n));
        host->memory().refuseAfter(n);
        const prMALError result = exportAt(0, "frame.dpx");
        host->memory().clearRefusals();
        EXPECT_TRUE(result == exportReturn_ErrNone || result == exportReturn_ErrMemory ||
                    result == exportReturn_ErrIO)
            << result;
        // The host's note of its own refused frame is no fault of the plug-in.
        std::vector<std::string> problems;
        for (const std::string& p : host->takeProblems())
            if (p != "the rendered frame could not be made") problems.push_back(p);
        EXPECT_TRUE(problems.empty()) << joined(problems);
    }
}

}  // namespace kestrix::test::premiere
