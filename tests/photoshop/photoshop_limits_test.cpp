// Kestrix.8bi against absurd headers and failing allocations: every refusal
// is the result code the host expects, nothing is asked of the host for an
// image the file cannot hold, and nothing is left behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "hosts/photoshop/photoshop_host.h"
#include "sdk/photoshop/pi_format_selectors.h"
#include "sdk/photoshop/pi_result_codes.h"
#include "tests/support/absurd_headers.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/new_fault.h"
#include "tests/support/testing.h"

namespace {

namespace ps = kestrix::host::photoshop;
namespace fixture = kestrix::test::fixture;
namespace new_fault = kestrix::test::new_fault;

const std::string kPlugin = KESTRIX_BINARY_DIR "/bin/Kestrix.8bi";

int16_t resultOf(const ps::OpenReport& report, int16_t selector) {
    for (const ps::SelectorResult& s : report.selectors)
        if (s.selector == selector) return s.result;
    return 1;  // not called
}

void expectClean(ps::PhotoshopHost& host, const ps::OpenReport& report) {
    EXPECT_EQ(report.buffersOutstanding, 0u);
    EXPECT_EQ(report.handlesOutstanding, 0u);
    EXPECT_TRUE(report.dataLeftNull);
    EXPECT_TRUE(report.suitesUnreleased.empty());
    EXPECT_EQ(report.fileHandlesLeftOpen, 0);
    EXPECT_TRUE(host.memory().misuse().empty());
}

// A small 16-bit RGBA file over several bands.
std::string smallFile(const kestrix::test::TempDir& dir) {
    fixture::Layout l = fixture::sized(7, 5);
    l.descriptor = 51;
    l.bitDepth = 16;
    const std::string path = dir.file("small.dpx");
    kestrix::test::writeFile(path, fixture::file(l, fixture::rampSamples(l)));
    return path;
}

}  // namespace

// Headers that are well formed but claim what the file cannot hold: refused
// in read start, before the host is asked for a document, with the host's
// memory never past a few kilobytes.
TEST(PhotoshopLimits, AbsurdHeadersAreRefusedBeforeAnyDocument) {
    kestrix::test::TempDir dir;
    for (const fixture::AbsurdHeader& c : fixture::absurdHeaders()) {
        SCOPED_TRACE(c.name);
        const fixture::Layout l = fixture::absurdHeaderBase();
        const std::string path = dir.file("absurd.dpx");
        kestrix::test::writeFile(path, fixture::file(l, fixture::rampSamples(l), c.edit));
        ps::PhotoshopHost host(kPlugin);
        ps::OpenOptions options;
        options.maxDocumentSamples = int64_t(1) << 62;  // the plug-in alone must refuse
        const ps::OpenReport report = host.open(path, options);
        EXPECT_EQ(resultOf(report, formatSelectorReadStart), formatCannotRead);
        EXPECT_EQ(resultOf(report, formatSelectorReadContinue), 1) << "no read continue";
        EXPECT_TRUE(report.refused);
        EXPECT_LT(host.memory().totals().peakBytes, 64u * 1024u);
        expectClean(host, report);
    }
}

// std::bad_alloc at each allocation the plug-in makes during an open, in
// turn: the open is refused with formatCannotRead, nothing leaks; then it
// opens.
TEST(PhotoshopLimits, EachFailingAllocationIsARefusal) {
    kestrix::test::TempDir dir;
    const std::string path = smallFile(dir);
    ps::PhotoshopHost host(kPlugin);
    ps::OpenReport report;
    ps::OpenOptions options;
    options.tileHeight = 2;
    const int failures = new_fault::failEachAllocation(
        "Kestrix.8bi", [&] { report = host.open(path, options); },
        [&](uint64_t n) {
            SCOPED_TRACE("allocation " + std::to_string(n));
            EXPECT_TRUE(report.refused);
            EXPECT_FALSE(report.opened);
            for (const ps::SelectorResult& s : report.selectors)
                EXPECT_TRUE(s.result == noErr || s.result == formatCannotRead) << s.name << " " << s.result;
            expectClean(host, report);
        });
    EXPECT_GE(failures, 3);
    EXPECT_TRUE(report.opened);
    expectClean(host, report);
}

// The host refusing its own allocations in turn (buffers and handles): each
// open ends with a result code the host knows, and nothing leaks.
TEST(PhotoshopLimits, EachRefusedHostAllocationIsARefusalOrALesserOpen) {
    kestrix::test::TempDir dir;
    const std::string path = smallFile(dir);
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE("host allocation " + std::to_string(n));
        ps::PhotoshopHost host(kPlugin);
        ps::OpenOptions options;
        options.tileHeight = 2;
        host.memory().refuseAfter(n);
        const ps::OpenReport report = host.open(path, options);
        host.memory().clearRefusals();
        for (const ps::SelectorResult& s : report.selectors)
            EXPECT_TRUE(s.result == noErr || s.result == formatCannotRead || s.result == memFullErr)
                << s.name << " " << s.result;
        expectClean(host, report);
    }
}
