// The simulated After Effects, driven through the fixture module: loading and
// registration, the suites it offers, the checks it makes after each call and
// at the end of the run, worlds and their copies, fault switches, output files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "hosts/aftereffects/aftereffects_host.h"
#include "hosts/common/host_error.h"
#include "plugin_common/host_range.h"
#include "sdk/aftereffects/aegp_memory_suite.h"
#include "sdk/aftereffects/pf_world_suite.h"
#include "sdk/aftereffects/pf_world_transform_suite.h"
#include "sdk/pica/sp_basic_suite.h"
#include "sdk/win32/windows.h"
#include "tests/aftereffects_host/fixture_access.h"
#include "tests/support/testing.h"

namespace {

namespace ae = kestrix::host::aftereffects;
using kestrix::fixture::FixtureControl;

// A plain, case-sensitive substring search: the tests quote only the telling part of a message, so
// rewording that part in the host breaks them. An empty list gives false, which is what the
// negative checks rely on.
bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

// Only used as text streamed into failed checks. Google Test evaluates that text on failure alone,
// so the passing path never builds it.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// The fixture's drawing, sample by sample.
float pattern(ae::WorldDepth depth, A_long x, A_long y, int channel, A_u_short value16 = 0) {
    // Channels run alpha, then a ramp along x, a ramp along y and a constant, so swapped axes or
    // channels show as wrong values. At 16 bits, x = 3 and y = 2 give 32768, 300, 200, 7. A
    // non-zero value16 replaces the x ramp at that depth only; zero means the ramp.
    switch (depth) {
    case ae::WorldDepth::Bits8: return std::array<float, 4>{255, float(x), float(y), 7}[size_t(channel)];
    case ae::WorldDepth::Bits16:
        return std::array<float, 4>{32768, float(value16 ? value16 : x * 100), float(y * 100), 7}[size_t(channel)];
    case ae::WorldDepth::Float32:
        return std::array<float, 4>{1.0f, float(x) / 100.0f, float(y) / 100.0f, 0.5f}[size_t(channel)];
    }
    // Reached only for a depth outside the three cases. No channel of the drawing is negative, so
    // a comparison with it fails instead of matching by chance.
    return -1;
}

// The control block is how a test and the loaded module talk: the test sets switches in it before
// the call they should affect, and reads back what the module noted there. Hosts are locals of the
// test bodies, so they are gone before the temporary directory is.
class AeHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies use control
        // without checking it for null.
        control = kestrix::fixture::resetFixtureControl();
        ASSERT_NE(control, nullptr) << "the fixture module does not load";
        footage = dir.file("clip.fix");
        // Four bytes are enough, as the file carries no picture: the size of the footage comes
        // from the control block, and the copy test changes it there while importing this same
        // file.
        kestrix::test::writeFile(footage, {'F', 'I', 'X', 'T'});
    }

    std::unique_ptr<ae::AfterEffectsHost> load(const ae::LoadOptions& options = {}) {
        // Each call gives an independent host that the caller owns. The module's entry point has
        // already run when this returns, so switches meant for loading must be set before it.
        return std::make_unique<ae::AfterEffectsHost>(KESTRIX_AE_FIXTURE, options);
    }

    // For tests that are about the in-spec alone: without a draw, the calls, memory events and
    // problems in the report are not mixed with those of a frame.
    static ae::ImportOptions noDraw() {
        ae::ImportOptions o;
        o.drawFrame = false;
        return o;
    }

    kestrix::test::TempDir dir;
    FixtureControl* control = nullptr;
    std::string footage;
};

// Registration is checked against two identifiers: 7 is handed to the entry point and 42 is given
// on registering. They differ so that a module using the wrong one can be told apart, as the wrong
// owner case further down does.
TEST_F(AeHostTest, LoadsThroughThePiPLAndKeepsCopiesOfWhatIsRegistered) {
    auto host = load();
    EXPECT_EQ(host->plugin().kind, SP_FOURCC('A', 'E', 'g', 'x'));
    EXPECT_EQ(host->plugin().name, "Fixture");
    EXPECT_EQ(host->plugin().category, "General Plugin");
    EXPECT_EQ(host->plugin().version, 0x00010000);
    EXPECT_EQ(host->plugin().entryPoint, "GPMain_IO");

    const ae::Registration& r = host->registration();
    EXPECT_EQ(r.entryResult, A_Err_NONE);
    EXPECT_EQ(r.entryId, 7);
    EXPECT_EQ(r.pluginId(), 42);
    EXPECT_EQ(r.registeredName, "Fixture");
    // The comparison fixes the order as well as the set of calls. AEGP_RegisterWithAEGP comes
    // last, which is why a failing AEGP_RegisterIO leaves the module not registered at all in the
    // entry fault test.
    EXPECT_EQ(r.entry.suiteCalls,
              (std::vector<std::string>{"AEGP_RegisterDeathHook", "AEGP_RegisterIO", "AEGP_RegisterWithAEGP"}));
    EXPECT_TRUE(r.entry.problems.empty()) << joined(r.entry.problems);
    // The fixture overwrote its own description and table after registering.
    ASSERT_TRUE(r.hasModule());
    EXPECT_EQ(r.module.sig, SP_FOURCC('F', 'i', 'x', 't'));
    EXPECT_STREQ(r.module.name, "Fixture");
    // Built from exactly four characters, so the check does not depend on a terminating zero after
    // the extension.
    EXPECT_EQ(std::string(r.module.read_kinds[1].ext.extension, 4), ".fix");
    EXPECT_NE(r.functions.AEIO_InitInSpecFromFile, nullptr);
    // The fixture leaves this entry null on purpose: the stub entry test needs one missing
    // function to see how the host reports it.
    EXPECT_EQ(r.functions.AEIO_GetDimensions, nullptr);
    ASSERT_TRUE(r.deathHookRegistered);
    EXPECT_EQ(r.deathRefcon, control->entryBasicSuite);

    // Shutdown is what calls the death hook, so the control fields about it mean something only
    // from here on. The host object itself lives on, and further calls on it have to throw.
    const ae::ShutdownReport end = host->shutdown();
    EXPECT_TRUE(end.deathHookCalled);
    EXPECT_TRUE(control->deathHookCalled);
    EXPECT_EQ(control->deathRefcon, control->entryBasicSuite);
    EXPECT_NE(control->deathGlobalRefcon, nullptr) << "the global refcon given to AEGP_RegisterWithAEGP";
    EXPECT_TRUE(end.clean()) << joined(end.problems);
    EXPECT_THROW(host->importFile(footage), kestrix::host::HostError) << "no calls after the end of the run";
}

// Both refusals come out of the constructor, so no half-loaded host exists afterwards: one library
// exists but is of another kind, the other path does not exist.
TEST_F(AeHostTest, RefusesALibraryThatIsNotAnAfterEffectsGeneralPlugin) {
    EXPECT_THROW(ae::AfterEffectsHost host(KESTRIX_OTHER_KIND_FIXTURE), kestrix::host::HostError);
    EXPECT_THROW(ae::AfterEffectsHost host("/no/such/plugin.aex"), kestrix::host::HostError);
}

// A failing entry point is not an exception: the host is still built and keeps the result for
// inspection. Only a later import throws, since there is no module to call, and shutdown must
// still find nothing left behind.
TEST_F(AeHostTest, EntryFaultsLeaveNoModule) {
    struct Case {
        const char* name;
        std::function<void(ae::LoadOptions&)> set;
        A_Err result;
        bool registeredWithAEGP;
    };
    const Case cases[] = {
        {"null basic suite", [](ae::LoadOptions& o) { o.nullBasicSuite = true; }, PF_Err_BAD_CALLBACK_PARAM, false},
        {"no register suite", [](ae::LoadOptions& o) { o.missingSuites = {"AEGP Register Suite"}; },
         PF_Err_BAD_CALLBACK_PARAM, false},
        {"AEGP_RegisterIO fails", [](ae::LoadOptions& o) { o.faults.registerIO = A_Err_GENERIC; }, A_Err_GENERIC, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ae::LoadOptions options;
        c.set(options);
        auto host = load(options);
        EXPECT_EQ(host->registration().entryResult, c.result);
        EXPECT_FALSE(host->hasModule());
        EXPECT_EQ(host->registration().registeredWithAEGP, c.registeredWithAEGP);
        // The identifier 42 comes from AEGP_RegisterWithAEGP, which is not reached in these cases,
        // so pluginId() falls back to the 7 of the entry point.
        EXPECT_EQ(host->registration().pluginId(), 7) << "the identifier passed to the entry point stays";
        EXPECT_THROW(host->importFile(footage), kestrix::host::HostError);
        EXPECT_TRUE(host->shutdown().clean()) << joined(host->shutdown().problems);
    }
}

TEST_F(AeHostTest, OffersExactlyItsSuitesAtTheirVersions) {
    // Near misses are included on purpose: the right name with another version, and the right name
    // and version in different letter case. A match has to be exact in both.
    const struct {
        const char* name;
        A_long version;
        bool offered;
    } probes[] = {
        {"AEGP Memory Suite", 1, true},  {"AEGP Memory Suite", 2, false}, {"AEGP memory suite", 1, false},
        {"PF World Suite", 2, true},     {"PF World Suite", 1, false},    {"AEGP IO In Suite", 4, false},
        {"AEGP Iterate Suite", 1, true}, {"SP Basic Suite", 4, false},
    };
    // The probes are copied into a fixed array of the control block. Adding rows beyond its
    // capacity stops the build here instead of writing past its end.
    static_assert(std::size(probes) <= kestrix::fixture::kMaxProbes);
    for (size_t i = 0; i < std::size(probes); ++i) control->probes[i] = {probes[i].name, probes[i].version};
    auto host = load();
    host->callStubEntry(29);  // the fixture's AEIO_Idle acquires the probes
    for (size_t i = 0; i < std::size(probes); ++i) {
        SCOPED_TRACE(std::string(probes[i].name) + " " + std::to_string(probes[i].version));
        EXPECT_EQ(control->probes[i].gotSuite, probes[i].offered);
        EXPECT_EQ(control->probes[i].result, probes[i].offered ? kSPNoError : kSPSuiteNotFoundError);
    }
    const ae::CallRecord idle = host->calls().back();
    // Five of the eight probes are refused, yet four problems are expected.
    EXPECT_EQ(idle.problems.size(), 4u) << joined(idle.problems);  // every unknown name or version; the basic suite is only switched off
    EXPECT_TRUE(anyContains(idle.problems, "\"AEGP Memory Suite\" version 2, which this host does not offer"));
    EXPECT_FALSE(anyContains(idle.problems, "not released"));
}

// The plug-in asks for one cleared and one uncleared handle. The uncleared one must not read as
// zeros, so code that forgets to ask for clearing or to initialise its memory is caught under this
// host.
TEST_F(AeHostTest, HandlesBelongToThePluginAndAreZeroFilledOnlyWhenCleared) {
    auto host = load();
    const ae::ImportReport report = host->importFile(footage, noDraw());
    EXPECT_TRUE(report.ok()) << joined(report.problems);
    EXPECT_TRUE(control->handleWasZero);
    EXPECT_FALSE(control->unclearedWasZero);
    const std::vector<ae::MemoryEvent> events = host->memoryEvents();
    // The events are in order of allocation and are indexed below; stopping here avoids reading
    // past the end when fewer were recorded.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].description, "Fixture Options");
    EXPECT_EQ(events[0].owner, 42);
    EXPECT_EQ(events[0].size, 64u);
    EXPECT_EQ(events[0].flags, AEGP_MemFlag_CLEAR);
    EXPECT_EQ(events[1].description, "Uncleared");
    EXPECT_EQ(events[1].flags, AEGP_MemFlag_NONE);
    ASSERT_TRUE(report.options);
    EXPECT_EQ((*report.options)[0], 1);
    EXPECT_EQ(report.inSpec.width, 8);
    EXPECT_EQ(report.inSpec.depth, AEIO_Depth_32);
    EXPECT_TRUE(host->shutdown().clean()) << joined(host->shutdown().problems);
}

// Problems are looked for twice, on the record of the call that caused them and in the shutdown
// report. Some are visible only at the end: a handle may properly outlive the call that made it,
// as the options handle does, so a leak cannot be named earlier and has a null afterCall.
TEST_F(AeHostTest, EachCallAndTheEndOfTheRunNameWhatWasLeft) {
    struct Case {
        const char* name;
        std::function<void(FixtureControl&)> set;
        const char* afterCall;  // expected among the init call's problems, or null
        const char* atEnd;      // expected among the end-of-run problems
    };
    // Two cases concern locks and differ at the end: in the first the locked handle is freed, so
    // the complaint is about the free; in the second it is never freed, so it is still reported as
    // locked. The end-of-run suite message counts over the whole run, hence 2 acquired against 1
    // released.
    const Case cases[] = {
        {"leaked handle", [](FixtureControl& c) { c.leakHandle = true; }, nullptr,
         "leaked handle of 16 bytes owned by plug-in 42 (Leaked)"},
        {"locked handle", [](FixtureControl& c) { c.leaveLocked = true; }, "handle of 64 bytes owned by plug-in 42 (Fixture Options) left locked 1 time(s)",
         "AEGP_FreeMemHandle of a locked handle (Fixture Options)"},
        {"handle kept locked", [](FixtureControl& c) { c.keepLocked = true; },
         "handle of 24 bytes owned by plug-in 42 (Kept Locked) left locked 1 time(s)",
         "end of run: handle of 24 bytes owned by plug-in 42 (Kept Locked) left locked 1 time(s)"},
        {"suite kept", [](FixtureControl& c) { c.keepSuite = true; },
         "suite \"AEGP Memory Suite\" version 1 acquired and not released",
         "suite \"AEGP Memory Suite\" version 1 acquired 2 times, released 1"},
        {"file left open", [](FixtureControl& c) { c.leaveFileOpen = true; }, "1 file handle(s) left open",
         "1 file handle(s) left open"},
        {"wrong owner", [](FixtureControl& c) { c.useEntryId = true; }, "for plug-in 7, registered as 42",
         "for plug-in 7, registered as 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset clears the previous case's switch. Without it the faults would pile up and a
        // case could pass on an earlier one's message.
        control = kestrix::fixture::resetFixtureControl();
        c.set(*control);
        auto host = load();
        const ae::ImportReport report = host->importFile(footage, noDraw());
        EXPECT_FALSE(report.ok());
        if (c.afterCall) {
            const ae::CallRecord* init = nullptr;
            for (const ae::CallRecord& call : report.calls)
                if (call.entry == "AEIO_InitInSpecFromFile") init = &call;
            ASSERT_NE(init, nullptr);
            EXPECT_TRUE(anyContains(init->problems, c.afterCall)) << joined(init->problems);
        }
        const ae::ShutdownReport end = host->shutdown();
        EXPECT_TRUE(anyContains(end.problems, c.atEnd)) << joined(end.problems);
        // Closes the handle the fixture left open on purpose. It must come after shutdown, because
        // the host has to find it still open to report it.
        if (control->openedFile) CloseHandle(control->openedFile);
    }
}

// Result and writes are judged separately: entry 5 returns the default-callback code and writes
// nothing, while 37 succeeds and writes a zero, which still has to count as a write.
TEST_F(AeHostTest, EntriesThatDoNothingAreCheckedForWrites) {
    auto host = load();
    const ae::StubResult synch = host->callStubEntry(5);
    EXPECT_EQ(synch.result, AEIO_Err_USE_DFLT_CALLBACK);
    EXPECT_FALSE(synch.wroteOutputs);
    const ae::StubResult aux = host->callStubEntry(37);
    EXPECT_EQ(aux.result, A_Err_NONE);
    EXPECT_TRUE(aux.wroteOutputs);
    EXPECT_EQ(aux.filesPerFrame, 0);
    EXPECT_TRUE(host->callStubEntry(10).wroteOutputs) << "the fixture's AEIO_GetDuration writes a time";
    // A number whose entry the module left null is no exception: the result is kNotCalled and the
    // problem goes on the call's record. The numbers 0 and 45 below do throw.
    const ae::StubResult missing = host->callStubEntry(9);
    EXPECT_EQ(missing.result, ae::kNotCalled);
    EXPECT_TRUE(anyContains(host->calls().back().problems, "has no AEIO_GetDimensions"));
    EXPECT_THROW(host->callStubEntry(0), kestrix::host::HostError);
    EXPECT_THROW(host->callStubEntry(45), kestrix::host::HostError);
}

TEST_F(AeHostTest, DrawsIntoPaddedWorldsOfEachDepth) {
    for (ae::WorldDepth depth : {ae::WorldDepth::Bits8, ae::WorldDepth::Bits16, ae::WorldDepth::Float32}) {
        SCOPED_TRACE(ae::worldDepthName(depth));
        control = kestrix::fixture::resetFixtureControl();
        auto host = load();
        ae::ImportOptions options;
        options.draw.depth = depth;
        // Differs from the footage's default 8 x 4, so the check also shows that the world takes
        // the requested size.
        options.draw.width = 5;
        options.draw.height = 3;
        const ae::ImportReport report = host->importFile(footage, options);
        EXPECT_TRUE(report.ok()) << joined(report.problems);
        EXPECT_EQ(control->pixelFormat, ae::pixelFormatOf(depth));
        // An 8-bit row of 5 pixels holds 20 bytes, so with whole pixels of 4 bytes rowbytes must
        // be at least 24. A plug-in that steps by width instead of rowbytes would therefore shear
        // the picture.
        EXPECT_GT(control->rowbytes, A_long(5 * ae::bytesPerPixel(depth))) << "rows are padded";
        EXPECT_EQ(control->rowbytes % A_long(ae::bytesPerPixel(depth)), 0);
        ASSERT_EQ(report.frame.width, 5);
        ASSERT_EQ(report.frame.height, 3);
        for (A_long y = 0; y < 3; ++y)
            for (A_long x = 0; x < 5; ++x)
                for (int c = 0; c < 4; ++c) ASSERT_EQ(report.frame.at(x, y, c), pattern(depth, x, y, c)) << x << "," << y;
        EXPECT_TRUE(host->shutdown().clean());
    }
}

// The faults are made by the module, not the host: neither makes a call fail, so only the host's
// own inspection of the world after the draw can bring them to light.
TEST_F(AeHostTest, FindsWritesIntoRowPaddingAndSamplesAboveTheHostRange) {
    control->writePadding = true;
    auto host = load();
    const ae::ImportReport padded = host->importFile(footage);
    EXPECT_TRUE(anyContains(padded.problems, "the row padding of a host world of 8 x 4 was written"))
        << joined(padded.problems);

    // The same host goes on, so the switches act on a module already loaded. The reset turns the
    // padding fault off; 40000 fits a 16-bit sample but lies above the host's maximum of 32768.
    control = kestrix::fixture::resetFixtureControl();
    control->value16 = 40000;
    ae::ImportOptions options;
    options.draw.depth = ae::WorldDepth::Bits16;
    const ae::ImportReport high = host->importFile(footage, options);
    EXPECT_TRUE(anyContains(high.problems, "samples above 32768")) << joined(high.problems);
}

// The sizes cover enlarging, halving, an uneven change in both directions and an equal size. The
// fixture draws into a world of its own at footage size, and the host's copy brings it to the
// requested one.
TEST_F(AeHostTest, CopyBetweenSizesSamplesTheNearestPixel) {
    const struct {
        A_long width, height;
    } sizes[] = {{8, 4}, {2, 1}, {3, 5}, {4, 2}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        control = kestrix::fixture::resetFixtureControl();
        control->footageWidth = 4;
        control->footageHeight = 2;
        control->drawThroughTempWorld = true;
        auto host = load();
        ae::ImportOptions options;
        options.draw.depth = ae::WorldDepth::Bits16;
        options.draw.width = size.width;
        options.draw.height = size.height;
        const ae::ImportReport report = host->importFile(footage, options);
        ASSERT_TRUE(report.ok()) << joined(report.problems);
        for (A_long y = 0; y < size.height; ++y) {
            for (A_long x = 0; x < size.width; ++x) {
                // Maps the centre of each target pixel back to the 4 x 2 source in whole numbers.
                // For 3 x 5, the columns 0, 1, 2 take 4/6, 12/6 and 20/6, so 0, 2, 3; the rows
                // take 0, 0, 1, 1, 1.
                const A_long sx = (2 * x + 1) * 4 / (2 * size.width), sy = (2 * y + 1) * 2 / (2 * size.height);
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(report.frame.at(x, y, c), pattern(ae::WorldDepth::Bits16, sx, sy, c)) << x << "," << y;
            }
        }
        // The last call of an import is the dispose, so the draw is the one before it. The next
        // line checks the name in case that sequence changes.
        const ae::CallRecord& draw = report.calls[report.calls.size() - 2];
        ASSERT_EQ(draw.entry, "AEIO_DrawSparseFrame");
        ASSERT_EQ(draw.copies.size(), 1u);
        EXPECT_EQ(draw.copies[0].srcWidth, 4);
        EXPECT_EQ(draw.copies[0].dstWidth, size.width);
        EXPECT_TRUE(host->shutdown().clean()) << joined(host->shutdown().problems);
    }
}

// A temporary world that is kept is reported after the draw as a world not disposed and at
// shutdown as leaked memory.
TEST_F(AeHostTest, WorldsOfPFNewWorldMustBeDisposedAndCanBeRefused) {
    control->drawThroughTempWorld = true;
    control->keepTempWorld = true;
    auto host = load();
    const ae::ImportReport kept = host->importFile(footage);
    EXPECT_TRUE(anyContains(kept.problems, "1 world(s) of PF_NewWorld not disposed")) << joined(kept.problems);
    EXPECT_TRUE(anyContains(host->shutdown().problems, "PF_NewWorld world")) << "its memory is a leak";

    control = kestrix::fixture::resetFixtureControl();
    control->drawThroughTempWorld = true;
    // A second host keeps its own accounts, so the world leaked in the first one cannot spoil the
    // clean shutdown expected here.
    auto second = load();
    ae::ImportOptions options;
    options.faults.newWorldFails = true;
    const ae::ImportReport refused = second->importFile(footage, options);
    EXPECT_EQ(refused.resultOf("AEIO_DrawSparseFrame"), PF_Err_OUT_OF_MEMORY);
    EXPECT_TRUE(control->newWorldDataNull) << "a world that was not made has no pixels";
    EXPECT_TRUE(second->shutdown().clean()) << joined(second->shutdown().problems);
}

// The faults are confined to the call named in during, so the verify call before it must still
// succeed. An entry that fails with a code is not a problem in itself: the list stays empty as
// long as the module cleans up.
TEST_F(AeHostTest, FaultSwitchesCoverTheCallTheyName) {
    struct Case {
        const char* name;
        std::function<void(ae::HostFaults&)> set;
        A_Err result;
    };
    // The two counters start differently: refuseCall = 1 refuses the first handle, while
    // refuseAllocationsAfter = 0 is the number let through before refusals begin, so none is.
    const Case cases[] = {
        {"memory suite missing", [](ae::HostFaults& f) { f.missingSuites = {"AEGP Memory Suite"}; },
         PF_Err_BAD_CALLBACK_PARAM},
        {"handle refused by description", [](ae::HostFaults& f) { f.memory.refuseDescription = "Fixture Options"; },
         A_Err_ALLOC},
        {"first handle refused", [](ae::HostFaults& f) { f.memory.refuseCall = 1; }, A_Err_ALLOC},
        {"every allocation refused", [](ae::HostFaults& f) { f.refuseAllocationsAfter = 0; }, A_Err_ALLOC},
        {"lock yields no memory", [](ae::HostFaults& f) { f.memory.lockFailsDescription = "Fixture Options"; },
         A_Err_ALLOC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        control = kestrix::fixture::resetFixtureControl();
        auto host = load();
        // Built afresh for each case, so that the fault set below does not carry over into the
        // next one.
        ae::ImportOptions options = noDraw();
        options.faults.during = "AEIO_InitInSpecFromFile";
        c.set(options.faults);
        const ae::ImportReport failed = host->importFile(footage, options);
        EXPECT_EQ(failed.resultOf("AEIO_VerifyFileImportable"), A_Err_NONE) << "other calls are not covered";
        EXPECT_EQ(failed.resultOf("AEIO_InitInSpecFromFile"), c.result);
        EXPECT_TRUE(failed.problems.empty()) << joined(failed.problems);
        EXPECT_TRUE(host->importFile(footage, noDraw()).ok()) << "the switch is off again";
        EXPECT_TRUE(host->shutdown().clean()) << joined(host->shutdown().problems);
    }
}

// Starting at 9 makes the number grow a digit between frames: four '#' give 0009, 0010 and 0011,
// padded with zeros to the width of the pattern.
TEST_F(AeHostTest, OutputNamesEachFrameFromItsPattern) {
    auto host = load();
    ae::ExportOptions options;
    options.output.pathPattern = dir.file("plate_####.fix");
    options.output.firstFrame = 9;
    for (int i = 0; i < 3; ++i) {
        ae::WorldImage frame(3, 2, ae::WorldDepth::Bits8);
        // Whole numbers from 0 to 255 survive the trip to bytes exactly, so the files can be
        // compared with ==. The shift of 50 per frame tells the frames apart: sample 23 is 161,
        // 211 and, wrapped, 5.
        for (size_t k = 0; k < frame.argb.size(); ++k) frame.argb[k] = float((k * 7 + size_t(i) * 50) % 256);
        options.frames.push_back(frame);
    }
    const ae::ExportReport report = host->exportFrames(options);
    EXPECT_TRUE(report.ok()) << joined(report.problems);
    ASSERT_EQ(report.files, (std::vector<std::string>{dir.file("plate_0009.fix"), dir.file("plate_0010.fix"),
                                                      dir.file("plate_0011.fix")}));
    for (size_t i = 0; i < 3; ++i) {
        // The fixture writes bare samples without header or row padding, so 3 x 2 pixels of four
        // channels make 24 bytes and byte k is sample k.
        const std::vector<uint8_t> bytes = kestrix::test::readFile(report.files[i]);
        ASSERT_EQ(bytes.size(), 3u * 2u * 4u);
        for (size_t k = 0; k < bytes.size(); ++k) ASSERT_EQ(bytes[k], options.frames[i].argb[k]) << i << ":" << k;
    }
    EXPECT_EQ(report.depths, 0x18C0);
    EXPECT_EQ(report.info.type, "Fixture output");

    // The refusal is an exception from the host, and it must leave the host in order: the shutdown
    // after it is still clean.
    options.output.pathPattern = dir.file("plate.fix");
    EXPECT_THROW(host->exportFrames(options), kestrix::host::HostError) << "three frames need a '#'";
    EXPECT_TRUE(host->shutdown().clean()) << joined(host->shutdown().problems);
}

TEST_F(AeHostTest, PngFramesAreRenderedAtTheOutputDepth) {
    auto host = load();
    kestrix::png::Image png;
    ASSERT_TRUE(png.reset(2, 1, 3, 16));
    {
        // The inner block keeps this name local, as samples is used again below for what was
        // written.
        const uint16_t samples[] = {0, 1, 32768, 32769, 65534, 65535};
        for (size_t i = 0; i < 6; ++i) png.setSample(i, samples[i]);
    }
    ae::ExportOptions options;
    options.output.pathPattern = dir.file("deep.fix");
    options.output.depth = AEIO_Depth_48;
    options.pngFrames = {png};
    const ae::ExportReport report = host->exportFrames(options);
    ASSERT_TRUE(report.ok()) << joined(report.problems);
    const std::vector<uint8_t> bytes = kestrix::test::readFile(dir.file("deep.fix"));
    ASSERT_EQ(bytes.size(), 2u * 8u);
    const uint16_t* samples = reinterpret_cast<const uint16_t*>(bytes.data());
    // Each pixel gains a full alpha of 32768, which the three-channel image lacks. The colours go
    // from 0..65535 to 0..32768, and the inputs pin the rounding: 1 becomes 0, 32768 becomes
    // 16384, 32769 becomes 16385, and 65534 and 65535 stay apart as 32767 and 32768.
    const uint16_t expected[] = {32768, 0, 0, 16384, 32768, 16385, 32767, 32768};
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(samples[k], expected[k]) << k;
}

TEST_F(AeHostTest, DiskFaultsDuringOutput) {
    struct Case {
        const char* name;
        std::function<void(ae::DiskFaults&)> set;
    };
    // A frame of 4 x 4 takes 64 bytes, so a limit of 5 fails partway through the writing, while
    // the other case fails before there is a file to write to.
    const Case cases[] = {
        {"disk full", [](ae::DiskFaults& d) { d.writeLimit = 5; }},
        {"file not created", [](ae::DiskFaults& d) { d.failCreateFile = 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = load();
        ae::ExportOptions options;
        options.output.pathPattern = dir.file("full_#.fix");
        options.frames.assign(2, ae::WorldImage(4, 4, ae::WorldDepth::Bits8));
        options.faults.during = "AEIO_OutputFrame";
        c.set(options.faults.disk);
        const ae::ExportReport report = host->exportFrames(options);
        EXPECT_EQ(report.resultOf("AEIO_OutputFrame"), AEIO_Err_WRITE_FAILED);
        // Two frames were asked for: the file of the failed one is listed, and the second is never
        // begun.
        EXPECT_EQ(report.files.size(), 1u) << "the render stops at the failed frame";
        EXPECT_TRUE(report.problems.empty()) << joined(report.problems);
        EXPECT_TRUE(host->shutdown().clean()) << joined(host->shutdown().problems);
    }
}

// The fixture's bit depth sits in byte 1 of its options. Accepting the scripted dialog must change
// it from 10 to 12, and cancelling must leave it alone even though a control was clicked.
TEST_F(AeHostTest, OptionsDialogFromAScriptAndOptionsThroughAProject) {
    auto host = load();
    ae::ExportOptions options;
    options.output.pathPattern = dir.file("dialog.fix");
    options.frames = {ae::WorldImage(1, 1, ae::WorldDepth::Bits8)};
    options.dialogScript = "click 5; ok";
    options.projectRoundTrip = true;
    const ae::ExportReport accepted = host->exportFrames(options);
    ASSERT_TRUE(accepted.ok()) << joined(accepted.problems);
    EXPECT_TRUE(accepted.dialogShown);
    // Comparing with a filled optional tells a cancelled dialog, which holds false, from no answer
    // at all, which is empty.
    EXPECT_EQ(accepted.userInteracted, std::optional<bool>(true));
    EXPECT_NE(accepted.dialogTranscript.find("12-bit"), std::string::npos) << accepted.dialogTranscript;
    ASSERT_TRUE(accepted.flatOptions && accepted.options);
    EXPECT_EQ((*accepted.flatOptions)[1], 12);
    EXPECT_EQ(*accepted.options, *accepted.flatOptions) << "restored from the flat copy";

    options.dialogScript = "click 6; cancel";
    options.projectRoundTrip = false;
    const ae::ExportReport cancelled = host->exportFrames(options);
    EXPECT_EQ(cancelled.userInteracted, std::optional<bool>(false));
    ASSERT_TRUE(cancelled.options);
    EXPECT_EQ((*cancelled.options)[1], 10) << "the fixture's default stays";
    EXPECT_TRUE(host->shutdown().clean()) << joined(host->shutdown().problems);
}

// The in-spec is flattened and disposed before the options are inflated, so whatever the later
// calls see must have come through the saved form.
TEST_F(AeHostTest, FootageThroughAProjectKeepsItsOptionsAndState) {
    auto host = load();
    ae::ImportOptions options;
    options.projectRoundTrip = true;
    const ae::ImportReport report = host->importFile(footage, options);
    ASSERT_TRUE(report.ok()) << joined(report.problems);
    ASSERT_TRUE(report.options && report.flatOptions && report.optionsAfterLoad);
    EXPECT_EQ(*report.flatOptions, *report.options);
    EXPECT_EQ(*report.optionsAfterLoad, *report.options);
    EXPECT_EQ(report.infoAfterLoad.type, "Fixture");
    std::vector<std::string> entries;
    for (const ae::CallRecord& c : report.calls) entries.push_back(c.entry);
    // The whole sequence is compared, so an extra or missing call fails too. There is one init but
    // two disposes: one for the original in-spec and one for the restored one, which is also the
    // one drawn.
    EXPECT_EQ(entries, (std::vector<std::string>{"AEIO_VerifyFileImportable", "AEIO_InitInSpecFromFile",
                                                 "AEIO_GetInSpecInfo", "AEIO_FlattenOptions", "AEIO_DisposeInSpec",
                                                 "AEIO_InflateOptions", "AEIO_GetInSpecInfo",
                                                 "AEIO_DrawSparseFrame", "AEIO_DisposeInSpec"}));
    EXPECT_EQ(report.frame.width, 8) << "the restored in-spec keeps the footage's size";
    EXPECT_TRUE(host->shutdown().clean()) << joined(host->shutdown().problems);
}

}  // namespace
