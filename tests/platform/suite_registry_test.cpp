/*
 * Plays the plug-in's part against a SuiteRegistry: it calls through the SPBasicSuite table the
 * registry hands out, then compares the registry's own records with what was called. The registry
 * is built on a HostMemory, so blocks allocated through the table show up in that object's
 * outstanding list. The last test leaves out the registry and checks how leaks and open file
 * handles turn into problem texts and JSON. Open handles are counted for the whole process, so
 * they are judged against a count supplied by the caller.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "hosts/common/json_report.h"
#include "hosts/common/suite_registry.h"
#include "sdk/win32/kestrix_faults.h"
#include "sdk/win32/windows.h"
#include "tests/support/testing.h"

namespace {

using kestrix::host::HostMemory;
using kestrix::host::SuiteRegistry;

// A suite is a table of function pointers. The test calls through the acquired pointer to prove it
// leads to this table.
struct DemoSuite {
    int (*Twice)(int);
};
int twice(int v) { return 2 * v; }
const DemoSuite demo = {twice};

TEST(SuiteRegistry, AcquireAndReleaseAreCounted) {
    HostMemory memory;
    SuiteRegistry suites(memory);
    suites.add("Demo Suite", 2, &demo);
    const SPBasicSuite* basic = suites.basicSuite();

    const void* s = nullptr;
    ASSERT_EQ(kSPNoError, basic->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(8, static_cast<const DemoSuite*>(s)->Twice(4));
    ASSERT_EQ(kSPNoError, basic->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(kSPNoError, basic->ReleaseSuite("Demo Suite", 2));
    // Entries are per suite, not per acquisition: two acquisitions and one release give a single
    // entry with both counts.
    ASSERT_EQ(1u, suites.unreleased().size()) << "one acquisition is not released";
    EXPECT_EQ("Demo Suite", suites.unreleased()[0].name);
    EXPECT_EQ(2, suites.unreleased()[0].acquired);
    EXPECT_EQ(1, suites.unreleased()[0].released);
    EXPECT_FALSE(suites.allReleased());
    // Passing the present handle count as the starting count rules out handle problems, so the
    // unreleased suite is the only one reported.
    const auto problems = kestrix::host::endOfRunProblems(memory, &suites, KestrixFiles_OpenHandleCount());
    ASSERT_EQ(1u, problems.size());
    EXPECT_NE(std::string::npos, problems[0].find("\"Demo Suite\" version 2 acquired 2 times, released 1"));

    EXPECT_EQ(kSPNoError, basic->ReleaseSuite("Demo Suite", 2));
    EXPECT_TRUE(suites.allReleased());
    // The balance is already zero, so this release is refused and noted as misuse. It adds no
    // event, which is why four are expected below.
    EXPECT_NE(kSPNoError, basic->ReleaseSuite("Demo Suite", 2));
    EXPECT_EQ(1u, suites.misuse().size()) << "a release with nothing acquired";

    const auto report = kestrix::host::suiteReport(suites);
    EXPECT_EQ(2, report["used"][0]["acquired"]);

    // Successful acquisitions and releases in order; the refused release is not one.
    const std::vector<kestrix::host::SuiteEvent> events = suites.events();
    ASSERT_EQ(4u, events.size());
    const bool order[] = {true, true, false, false};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(order[i], events[i].acquire) << i;
}

TEST(SuiteRegistry, RefusesUnknownNamesVersionsAndSwitchedOffSuites) {
    HostMemory memory;
    SuiteRegistry suites(memory);
    suites.add("Demo Suite", 2, &demo);
    const SPBasicSuite* basic = suites.basicSuite();
    // Starts as a valid pointer so that the null checks prove a refused request clears it.
    const void* s = &demo;
    EXPECT_EQ(kSPSuiteNotFoundError, basic->AcquireSuite("Demo Suite", 3, &s));
    EXPECT_EQ(nullptr, s);
    s = &demo;
    EXPECT_EQ(kSPSuiteNotFoundError, basic->AcquireSuite("Other Suite", 2, &s));
    EXPECT_EQ(nullptr, s);
    // Switching a suite off hides it without forgetting it; switching it on again needs no second
    // add.
    suites.setAvailable("Demo Suite", 2, false);
    EXPECT_EQ(kSPSuiteNotFoundError, basic->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(nullptr, s);
    suites.setAvailable("Demo Suite", 2, true);
    EXPECT_EQ(kSPNoError, basic->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(kSPNoError, basic->ReleaseSuite("Demo Suite", 2));
    // The wrong version and the unknown name count here. The request for the switched-off suite
    // does not, although it got the same error.
    EXPECT_EQ(2u, suites.unknownRequests().size());
    EXPECT_TRUE(suites.allReleased());

    // The basic suite can be acquired through itself without having been added, and the result is
    // the very same table.
    ASSERT_EQ(kSPNoError, basic->AcquireSuite(kSPBasicSuite, kSPBasicSuiteVersion, &s));
    EXPECT_EQ(basic, s);
    EXPECT_EQ(kSPNoError, basic->ReleaseSuite(kSPBasicSuite, kSPBasicSuiteVersion));
    EXPECT_TRUE(basic->IsEqual("a", "a"));
    EXPECT_FALSE(basic->IsEqual("a", "b"));
}

TEST(SuiteRegistry, BlocksComeFromAccountedMemory) {
    HostMemory memory;
    SuiteRegistry suites(memory);
    const SPBasicSuite* basic = suites.basicSuite();
    void* block = nullptr;
    ASSERT_EQ(kSPNoError, basic->AllocateBlock(10, &block));
    std::memcpy(block, "0123456789", 10);
    void* bigger = nullptr;
    ASSERT_EQ(kSPNoError, basic->ReallocateBlock(block, 20, &bigger));
    EXPECT_EQ(0, std::memcmp(bigger, "0123456789", 10));
    // Still one block, now of 20 bytes: reallocation replaces the old entry instead of adding
    // another.
    ASSERT_EQ(1u, memory.outstanding().size());
    EXPECT_EQ("SPBasicSuite", memory.outstanding()[0].owner);
    EXPECT_EQ(20u, memory.outstanding()[0].size);
    EXPECT_EQ(kSPNoError, basic->FreeBlock(bigger));
    // Freeing the same address again has to come back as an error.
    EXPECT_NE(kSPNoError, basic->FreeBlock(bigger));
    // Makes the next allocation fail. block still holds its old address, so the null check shows
    // that the failure clears it.
    memory.refuseNext(1);
    EXPECT_EQ(kSPOutOfMemoryError, basic->AllocateBlock(10, &block));
    EXPECT_EQ(nullptr, block);
}

TEST(EndOfRun, ReportsLeaksAndOpenHandles) {
    kestrix::test::TempDir dir;
    HostMemory memory;
    // Handles opened earlier in the process are not this test's concern; only the one above this
    // count is reported.
    const int before = KestrixFiles_OpenHandleCount();
    void* p = memory.newPointer(64, "Kestrix.aex", "Output Options");
    HANDLE h = CreateFileA(dir.file("x").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A null registry leaves suites out of the check, and out of the run report further down.
    // Memory leaks come before handles in the list.
    auto problems = kestrix::host::endOfRunProblems(memory, nullptr, before);
    ASSERT_EQ(2u, problems.size());
    EXPECT_EQ("leaked pointer of 64 bytes owned by Kestrix.aex (Output Options)", problems[0]);
    EXPECT_EQ("1 file handle(s) left open", problems[1]);
    const auto files = kestrix::host::fileHandleReport();
    EXPECT_EQ(before + 1, files["open"]);
    // The newest handle is last, so the check holds even if others were already open.
    EXPECT_EQ(dir.file("x"), files["paths"].back());
    const auto mem = kestrix::host::memoryReport(memory);
    EXPECT_EQ(64, mem["outstanding"][0]["size"]);
    EXPECT_EQ("Output Options", mem["outstanding"][0]["description"]);
    std::string error;
    ASSERT_TRUE(kestrix::host::writeJson(dir.file("r.json"), mem, &error)) << error;
    auto text = kestrix::test::readFile(dir.file("r.json"));
    // The file is parsed and compared as JSON, so its layout does not matter.
    EXPECT_EQ(mem, kestrix::host::Json::parse(text.begin(), text.end()));
    const auto run = kestrix::host::runReport(memory, nullptr, before);
    EXPECT_EQ(2u, run["problems"].size());
    EXPECT_FALSE(run.contains("suites"));
    CloseHandle(h);
    memory.disposePointer(p);
    EXPECT_TRUE(kestrix::host::endOfRunProblems(memory, nullptr, before).empty());
}

}  // namespace
