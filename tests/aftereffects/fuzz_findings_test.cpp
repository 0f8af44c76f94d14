// Host conditions under which fuzz_aftereffects_import found Kestrix.aex
// leaving something behind, as fixtures.
#include <gtest/gtest.h>

#include "sdk/aftereffects/ae_errors.h"
#include "tests/aftereffects/plugin_support.h"
#include "tests/support/testing.h"

namespace {

using namespace kestrix::test::aeplugin;
using kestrix::test::TempDir;

// A draw without one of its suites fails with 516 before it holds anything of
// the host's: the path handle it is given is its own to free, so the memory
// suite comes first (found with the memory suite missing).
TEST(AeFuzzFindings, ADrawMissingASuiteLeavesNothingBehind) {
    TempDir dir;
    writeDpx(dir.file("f.dpx"), fixture::sized(8, 6));
    ae::AfterEffectsHost host(kPlugin);
    for (const char* suite : {"AEGP IO In Suite", "AEGP Memory Suite", "PF World Suite", "AEGP Iterate Suite",
                              "PF World Transform Suite"}) {
        for (const ae::WorldDepth depth : {ae::WorldDepth::Bits8, ae::WorldDepth::Float32}) {
            SCOPED_TRACE(std::string(suite) + ", world " + ae::worldDepthName(depth));
            ae::ImportOptions options;
            options.draw.depth = depth;
            options.draw.width = 5;  // another size: a temporary world and the host's copy
            options.draw.height = 3;
            options.faults.during = "AEIO_DrawSparseFrame";
            options.faults.missingSuites = {suite};
            const ae::ImportReport report = host.importFile(dir.file("f.dpx"), options);
            EXPECT_EQ(report.resultOf("AEIO_DrawSparseFrame"), PF_Err_BAD_CALLBACK_PARAM);
            EXPECT_TRUE(report.problems.empty()) << joined(report.problems);
            EXPECT_TRUE(untouched(report.frame));
        }
    }
    EXPECT_TRUE(host.shutdown().clean()) << joined(host.shutdown().problems);
}

// The same holds for the output entries that take the path handle.
TEST(AeFuzzFindings, AnOutputMissingTheMemorySuiteLeavesNothingBehind) {
    TempDir dir;
    ae::AfterEffectsHost host(kPlugin);
    for (const char* entry : {"AEIO_GetOutputInfo", "AEIO_OutputFrame"}) {
        SCOPED_TRACE(entry);
        ae::ExportOptions options;
        options.output.pathPattern = dir.file("out.dpx");
        options.frames = {ae::WorldImage(4, 2, ae::WorldDepth::Bits8)};
        options.faults.during = entry;
        options.faults.missingSuites = {"AEGP Memory Suite"};
        const ae::ExportReport report = host.exportFrames(options);
        EXPECT_EQ(report.resultOf(entry), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_TRUE(report.problems.empty()) << joined(report.problems);
    }
    EXPECT_TRUE(host.shutdown().clean()) << joined(host.shutdown().problems);
}

}  // namespace
