// Kestrix.aex loaded by the simulated After Effects: what its entry point
// registers, how it fails, and the decoding pool from load to shut-down.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include "sdk/aftereffects/ae_errors.h"
#include "sdk/win32/windows.h"
#include "tests/aftereffects/plugin_support.h"
#include "tests/support/testing.h"

namespace {

using namespace kestrix::test::aeplugin;

// The expected pool size is asked of Windows at run time, so the test holds on a machine with a
// different number of processors.
unsigned processors() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

IlmThread::ThreadPool& pool() { return IlmThread::ThreadPool::globalThreadPool(); }

// The decoding pool is global to the process and outlives a host. Emptying it before and after
// each test keeps one test's thread count from reaching the next, and makes the zero count before
// loading a fixed starting point.
class Registration : public ::testing::Test {
protected:
    void SetUp() override { pool().setNumThreads(0); }
    void TearDown() override { pool().setNumThreads(0); }
};

TEST_F(Registration, RegistersTheModuleAndSizesThePoolToTheProcessors) {
    ae::LoadOptions load;
    // Two different identifiers show which one is used where: the module and the death hook are
    // registered under 7, the one passed to the entry point, while memory handles must later carry
    // 42.
    load.entryId = 7;
    load.assignedId = 42;
    ae::AfterEffectsHost host(kPlugin, load);
    const ae::Registration& r = host.registration();
    EXPECT_EQ(r.entryResult, 0);
    EXPECT_EQ(r.modulesRegistered, 1);
    EXPECT_EQ(r.moduleId, 7);
    EXPECT_EQ(r.ioRefcon, nullptr);
    EXPECT_TRUE(r.deathHookRegistered);
    EXPECT_EQ(r.deathHookId, 7);
    EXPECT_TRUE(r.registeredWithAEGP);
    EXPECT_EQ(r.registeredName, "Kestrix");
    EXPECT_EQ(r.globalRefcon, nullptr);
    EXPECT_EQ(r.poolThreadsBefore, 0u);
    EXPECT_EQ(r.poolThreadsAfter, processors());
    EXPECT_EQ(r.module.flags, 0x4000404F);
    // The calls the entry made, in order, and nothing left acquired.
    const std::vector<std::string>& calls = r.entry.suiteCalls;
    const std::vector<std::string> order = {"AEGP_RegisterDeathHook", "AEGP_RegisterIO", "AEGP_RegisterWithAEGP"};
    // A name that was not called yields calls.size(). The chain of comparisons therefore proves
    // presence as well as order: if the last position is below the size, the two before it are
    // too.
    auto at = [&](const std::string& name) { return std::find(calls.begin(), calls.end(), name) - calls.begin(); };
    EXPECT_LT(at(order[0]), at(order[1]));
    EXPECT_LT(at(order[1]), at(order[2]));
    EXPECT_LT(at(order[2]), std::ptrdiff_t(calls.size()));
    EXPECT_TRUE(r.entry.problems.empty()) << joined(r.entry.problems);

    // Shut-down is called here by hand because the death hook's result and the emptied pool are
    // part of what is tested.
    const ae::ShutdownReport end = host.shutdown();
    EXPECT_TRUE(end.deathHookCalled);
    EXPECT_EQ(end.deathHookResult, 0);
    EXPECT_EQ(end.poolThreadsAfter, 0u);
    EXPECT_TRUE(end.clean()) << joined(end.problems);
}

TEST_F(Registration, ANullBasicSuiteRegistersNothing) {
    // Three threads serve as a marker: an entry that fails must leave the count alone, neither
    // emptying the pool nor sizing it to the processors.
    pool().setNumThreads(3);
    ae::LoadOptions load;
    load.nullBasicSuite = true;
    ae::AfterEffectsHost host(kPlugin, load);
    EXPECT_EQ(host.registration().entryResult, PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_FALSE(host.hasModule());
    EXPECT_FALSE(host.registration().deathHookRegistered);
    EXPECT_FALSE(host.registration().registeredWithAEGP);
    EXPECT_EQ(host.registration().poolThreadsAfter, 3u);
    // The streamed text is evaluated only when the expectation fails, so a passing test shuts the
    // host down once.
    EXPECT_TRUE(host.shutdown().clean()) << joined(host.shutdown().problems);
}

// Each failing step ends the entry with its result; nothing after it runs, and
// the pool is left as it was.
TEST_F(Registration, AFailingStepEndsTheEntryWithItsResult) {
    // The three faults stand in calling order: death hook, module, registration by name. The last
    // two columns tell how far the entry came. Without the utility suite, for example, the hook
    // and the module are already registered when the entry gives up.
    struct Case {
        const char* name;
        ae::RegistrationFaults faults;
        std::vector<std::string> missingSuites;
        A_Err result;
        bool deathHook, module;
    } const cases[] = {
        {"death hook refused", {A_Err_GENERIC, 0, 0}, {}, A_Err_GENERIC, false, false},
        {"module refused", {0, A_Err_PARAMETER, 0}, {}, A_Err_PARAMETER, true, false},
        {"registration by name refused", {0, 0, A_Err_ALLOC}, {}, A_Err_ALLOC, true, true},
        {"no register suite", {}, {"AEGP Register Suite"}, PF_Err_BAD_CALLBACK_PARAM, false, false},
        {"no utility suite", {}, {"AEGP Utility Suite"}, PF_Err_BAD_CALLBACK_PARAM, true, true},
    };
    kestrix::test::TempDir dir;
    const std::string footage = dir.file("a.dpx");
    writeDpx(footage, fixture::sized(3, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, since the pool is shared and the previous host's shut-down may
        // have changed it.
        pool().setNumThreads(3);
        ae::LoadOptions load;
        load.faults = c.faults;
        load.missingSuites = c.missingSuites;
        ae::AfterEffectsHost host(kPlugin, load);
        const ae::Registration& r = host.registration();
        EXPECT_EQ(r.entryResult, c.result);
        EXPECT_EQ(r.deathHookRegistered, c.deathHook);
        EXPECT_EQ(r.hasModule(), c.module);
        // Registration by name is the last step, and every case fails there or earlier, so this is
        // false throughout.
        EXPECT_FALSE(r.registeredWithAEGP);
        EXPECT_EQ(r.poolThreadsAfter, 3u);
        EXPECT_TRUE(r.entry.problems.empty()) << joined(r.entry.problems);
        if (c.module) {
            // Its handles keep naming the identifier the host passed (the host checks).
            const ae::ImportReport report = host.importFile(footage);
            EXPECT_TRUE(report.ok()) << joined(report.problems);
        }
        EXPECT_TRUE(host.shutdown().clean()) << joined(host.shutdown().problems);
    }
}

// Memory handles name the identifier registration handed out.
TEST_F(Registration, HandlesAreOwnedByTheRegisteredIdentifier) {
    kestrix::test::TempDir dir;
    const std::string path = dir.file("a.dpx");
    writeDpx(path, fixture::sized(3, 2));
    ae::LoadOptions load;
    load.entryId = 7;
    load.assignedId = 42;
    ae::AfterEffectsHost host(kPlugin, load);
    const ae::ImportReport report = host.importFile(path);
    ASSERT_TRUE(report.ok()) << joined(report.problems);
    const std::vector<ae::MemoryEvent> events = host.memoryEvents();
    // Without this check an import that allocated nothing would pass the loop below unnoticed.
    ASSERT_FALSE(events.empty());
    for (const ae::MemoryEvent& e : events) {
        EXPECT_EQ(e.owner, 42) << e.description;
        EXPECT_EQ(e.flags, AEGP_MemFlag_CLEAR) << e.description;
    }
    EXPECT_TRUE(host.shutdown().clean()) << joined(host.shutdown().problems);
}

// The entries that do nothing write nothing, except the count of auxiliary files.
TEST_F(Registration, StubEntriesAnswerWithoutWritingTheirOutputs) {
    ae::AfterEffectsHost host(kPlugin);
    // The numbers are the host's indices into the module's function table. The first group must
    // hand the work back to the host, the second must report success; in both, the output
    // arguments have to stay as they were.
    const int useDefault[] = {5, 6, 9, 10, 11, 13, 20, 25, 26, 31};
    const int nothing[] = {1, 12, 19, 21, 22, 23, 27, 28, 29, 33, 34, 35, 36, 38, 39, 40, 41, 42, 43};
    for (const int i : useDefault) {
        const ae::StubResult r = host.callStubEntry(i);
        EXPECT_EQ(r.result, AEIO_Err_USE_DFLT_CALLBACK) << i;
        EXPECT_FALSE(r.wroteOutputs) << i;
    }
    for (const int i : nothing) {
        const ae::StubResult r = host.callStubEntry(i);
        EXPECT_EQ(r.result, 0) << i;
        EXPECT_FALSE(r.wroteOutputs) << i;
    }
    // Entry 37 stands apart because it does write: success with a count of zero is the expected
    // answer, so wroteOutputs is not checked.
    const ae::StubResult aux = host.callStubEntry(37);
    EXPECT_EQ(aux.result, 0);
    EXPECT_EQ(aux.filesPerFrame, 0);
    EXPECT_TRUE(host.shutdown().clean()) << joined(host.shutdown().problems);
}

}  // namespace
