/*
 * Tests the registry that hands suites, structs of function pointers looked up by name and
 * version, to plug-in code through an SPBasicSuite. A test registers suites with add, calls
 * through the table from basicSuite as a plug-in would, and then inspects the registry's records
 * of acquisitions, misuse and unknown requests. Blocks allocated through the same table are
 * charged to the HostMemory the registry was built on, which the tests inspect as well. Later
 * tests keep several registries alive together to show that their answers stay separate, and the
 * last one covers the end-of-run reports on leaks and open files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "hosts/common/host_error.h"
#include "hosts/common/json_report.h"
#include "hosts/common/suite_registry.h"
#include "sdk/win32/kestrix_faults.h"
#include "sdk/win32/windows.h"
#include "tests/support/testing.h"

namespace {

using kestrix::host::HostMemory;
using kestrix::host::SuiteRegistry;

// A minimal suite with one function, enough to show that an acquired pointer can be called
// through.
struct DemoSuite {
    int (*Twice)(int);
};
int twice(int v) { return 2 * v; }
// Lives as long as the program. The registry hands out this very address, which later tests
// compare against, so a registered suite has to outlive its use.
const DemoSuite demo = {twice};

// Follows one suite through two acquisitions and three releases, the last of which has nothing
// left to undo.
TEST(SuiteRegistry, AcquireAndReleaseAreCounted) {
    HostMemory memory;
    SuiteRegistry suites(memory);
    suites.add("Demo Suite", 2, &demo);
    const SPBasicSuite* basic = suites.basicSuite();

    const void* s = nullptr;
    ASSERT_EQ(kSPNoError, basic->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(8, static_cast<const DemoSuite*>(s)->Twice(4));
    // Acquiring again yields another count to release, not a free repeat: after one release the
    // record stands at 2 acquired, 1 released.
    ASSERT_EQ(kSPNoError, basic->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(kSPNoError, basic->ReleaseSuite("Demo Suite", 2));
    ASSERT_EQ(1u, suites.unreleased().size()) << "one acquisition is not released";
    EXPECT_EQ("Demo Suite", suites.unreleased()[0].name);
    EXPECT_EQ(2, suites.unreleased()[0].acquired);
    EXPECT_EQ(1, suites.unreleased()[0].released);
    EXPECT_FALSE(suites.allReleased());
    // The current handle count is passed as the baseline, so files already open add no problem and
    // the suite is the only one reported.
    const auto problems = kestrix::host::endOfRunProblems(memory, &suites, KestrixFiles_OpenHandleCount());
    ASSERT_EQ(1u, problems.size());
    EXPECT_NE(std::string::npos, problems[0].find("\"Demo Suite\" version 2 acquired 2 times, released 1"));

    EXPECT_EQ(kSPNoError, basic->ReleaseSuite("Demo Suite", 2));
    EXPECT_TRUE(suites.allReleased());
    // The counts are level at 2 and 2, so this release is refused and recorded as misuse.
    EXPECT_NE(kSPNoError, basic->ReleaseSuite("Demo Suite", 2));
    EXPECT_EQ(1u, suites.misuse().size()) << "a release with nothing acquired";

    const auto report = kestrix::host::suiteReport(suites);
    // The report shows the total ever acquired, which releases do not lower.
    EXPECT_EQ(2, report["used"][0]["acquired"]);

    // Successful acquisitions and releases in order; the refused release is not one.
    const std::vector<kestrix::host::SuiteEvent> events = suites.events();
    // Five of the calls above could be taken for events, but only two acquisitions and two
    // releases succeeded.
    ASSERT_EQ(4u, events.size());
    const bool order[] = {true, true, false, false};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(order[i], events[i].acquire) << i;
}

TEST(SuiteRegistry, RefusesUnknownNamesVersionsAndSwitchedOffSuites) {
    HostMemory memory;
    SuiteRegistry suites(memory);
    suites.add("Demo Suite", 2, &demo);
    const SPBasicSuite* basic = suites.basicSuite();
    // Starts out non-null, and is set again before the next request, so that the null found
    // afterwards proves the refused call cleared it.
    const void* s = &demo;
    EXPECT_EQ(kSPSuiteNotFoundError, basic->AcquireSuite("Demo Suite", 3, &s));
    EXPECT_EQ(nullptr, s);
    s = &demo;
    EXPECT_EQ(kSPSuiteNotFoundError, basic->AcquireSuite("Other Suite", 2, &s));
    EXPECT_EQ(nullptr, s);
    // Withdraws a registered suite without removing it: the same request fails now and works again
    // once it is switched back on, with no second add.
    suites.setAvailable("Demo Suite", 2, false);
    EXPECT_EQ(kSPSuiteNotFoundError, basic->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(nullptr, s);
    suites.setAvailable("Demo Suite", 2, true);
    EXPECT_EQ(kSPNoError, basic->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(kSPNoError, basic->ReleaseSuite("Demo Suite", 2));
    // Three requests were refused above but two are expected here, so this list is not simply a
    // count of refusals.
    EXPECT_EQ(2u, suites.unknownRequests().size());
    EXPECT_TRUE(suites.allReleased());

    // The basic suite can be acquired by name although the test never added it, and the answer is
    // the very table already in use.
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
    // The contents move along and the old block leaves the books: one block of 20 bytes is
    // outstanding, not a 10 and a 20. From here on only the new pointer may be used.
    ASSERT_EQ(kSPNoError, basic->ReallocateBlock(block, 20, &bigger));
    EXPECT_EQ(0, std::memcmp(bigger, "0123456789", 10));
    ASSERT_EQ(1u, memory.outstanding().size());
    EXPECT_EQ("SPBasicSuite", memory.outstanding()[0].owner);
    EXPECT_EQ(20u, memory.outstanding()[0].size);
    EXPECT_EQ(kSPNoError, basic->FreeBlock(bigger));
    // Freeing the same address twice has to come back as an error.
    EXPECT_NE(kSPNoError, basic->FreeBlock(bigger));
    // Makes the next allocation fail. The variable still holds the address from the first
    // allocation, so the null check shows that a failed call overwrites it.
    memory.refuseNext(1);
    EXPECT_EQ(kSPOutOfMemoryError, basic->AllocateBlock(10, &block));
    EXPECT_EQ(nullptr, block);
}

// Hosts of different kinds live in one process at once: each registry's basic
// suite answers from that registry, whichever was made last or goes first.
TEST(SuiteRegistry, LiveRegistriesEachAnswerTheirOwn) {
    // Same contents as demo but a different address, so comparing pointers tells which registry
    // answered.
    const DemoSuite other = {twice};
    HostMemory firstMemory, secondMemory;
    auto first = std::make_unique<SuiteRegistry>(firstMemory);
    first->add("Demo Suite", 2, &demo);
    auto second = std::make_unique<SuiteRegistry>(secondMemory);
    second->add("Demo Suite", 2, &other);
    second->add("Second Suite", 1, &other);
    const SPBasicSuite* a = first->basicSuite();
    const SPBasicSuite* b = second->basicSuite();
    // AcquireSuite receives a name, a version and an output pointer, but nothing that identifies
    // the registry. The function called is thus the only clue to which one is meant, and two live
    // registries cannot share it.
    ASSERT_NE(a->AcquireSuite, b->AcquireSuite) << "each registry needs functions of its own";

    const void* s = nullptr;
    ASSERT_EQ(kSPNoError, a->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(&demo, s);
    ASSERT_EQ(kSPNoError, b->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(&other, s);
    EXPECT_EQ(kSPSuiteNotFoundError, a->AcquireSuite("Second Suite", 1, &s)) << "the first has none";
    EXPECT_EQ(kSPNoError, a->ReleaseSuite("Demo Suite", 2));
    // The second registry still holds an acquisition of the same name and version; it must not be
    // used up by a release made through the first.
    EXPECT_NE(kSPNoError, a->ReleaseSuite("Demo Suite", 2)) << "released once, acquired once";
    EXPECT_FALSE(second->allReleased());
    EXPECT_EQ(kSPNoError, b->ReleaseSuite("Demo Suite", 2));
    EXPECT_TRUE(first->allReleased());
    EXPECT_TRUE(second->allReleased());
    EXPECT_EQ(1u, first->misuse().size());
    EXPECT_TRUE(second->misuse().empty());
    ASSERT_EQ(kSPNoError, a->AcquireSuite(kSPBasicSuite, kSPBasicSuiteVersion, &s));
    EXPECT_EQ(a, s);
    EXPECT_EQ(kSPNoError, a->ReleaseSuite(kSPBasicSuite, kSPBasicSuiteVersion));

    void* block = nullptr;
    ASSERT_EQ(kSPNoError, a->AllocateBlock(12, &block));
    EXPECT_EQ(1u, firstMemory.outstanding().size());
    EXPECT_TRUE(secondMemory.outstanding().empty());
    // The refusal must also leave the block alone, since its real owner frees it successfully
    // right after.
    EXPECT_EQ(kSPBadParameterError, b->FreeBlock(block)) << "not the second host's block";
    EXPECT_EQ(kSPNoError, a->FreeBlock(block));
    EXPECT_TRUE(firstMemory.outstanding().empty());

    // The newer one gone, the older still answers.
    second.reset();
    // Destroying the second registry must not disturb the first one's functions or its suites.
    ASSERT_EQ(kSPNoError, a->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(&demo, s);
    EXPECT_EQ(kSPNoError, a->ReleaseSuite("Demo Suite", 2));
    EXPECT_TRUE(first->allReleased());
}

// Once the older registry goes, the newer one still answers; a registry made
// after that answers too.
TEST(SuiteRegistry, ARegistryGoingLeavesTheOthersAnswering) {
    // Both registries share one memory here; what is under test is their lifetime, with the older
    // one destroyed first.
    HostMemory memory;
    auto older = std::make_unique<SuiteRegistry>(memory);
    SuiteRegistry newer(memory);
    newer.add("Demo Suite", 2, &demo);
    older.reset();
    const void* s = nullptr;
    ASSERT_EQ(kSPNoError, newer.basicSuite()->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(&demo, s);
    EXPECT_EQ(kSPNoError, newer.basicSuite()->ReleaseSuite("Demo Suite", 2));
    SuiteRegistry later(memory);
    // The new registry must not inherit suites from the one that went or from its neighbour. The
    // failed request is booked to it alone, as the last two checks confirm.
    EXPECT_EQ(kSPSuiteNotFoundError, later.basicSuite()->AcquireSuite("Demo Suite", 2, &s));
    ASSERT_EQ(kSPNoError, newer.basicSuite()->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(kSPNoError, newer.basicSuite()->ReleaseSuite("Demo Suite", 2));
    EXPECT_TRUE(newer.unknownRequests().empty());
    EXPECT_EQ(1u, later.unknownRequests().size());
}

// Each live registry has a set of functions of its own, so their number is
// bounded: one too many is refused with a reason, and a place given back is
// taken again.
TEST(SuiteRegistry, TooManyLiveRegistriesAreRefused) {
    HostMemory memory;
    std::vector<std::unique_ptr<SuiteRegistry>> live;
    // Fills every place. Holding them by unique_ptr lets a single one be destroyed later while the
    // rest stay alive.
    for (int i = 0; i < SuiteRegistry::kMaxLiveRegistries; ++i) live.push_back(std::make_unique<SuiteRegistry>(memory));
    EXPECT_THROW(SuiteRegistry extra(memory), kestrix::host::HostError);
    std::set<const void*> functions;
    // A set drops duplicates, so equal sizes mean that no two registries share an AcquireSuite
    // function.
    for (const auto& r : live) functions.insert(reinterpret_cast<const void*>(r->basicSuite()->AcquireSuite));
    EXPECT_EQ(functions.size(), live.size());
    // Frees a place in the middle rather than the last one, so reuse has to find the gap. This and
    // the check on live[6] need a limit of at least seven.
    live[5].reset();
    SuiteRegistry again(memory);
    again.add("Demo Suite", 2, &demo);
    const void* s = nullptr;
    EXPECT_EQ(kSPNoError, again.basicSuite()->AcquireSuite("Demo Suite", 2, &s));
    // The neighbour of the reused place must not see the suite just added there.
    EXPECT_EQ(kSPSuiteNotFoundError, live[6]->basicSuite()->AcquireSuite("Demo Suite", 2, &s));
    EXPECT_EQ(kSPNoError, again.basicSuite()->ReleaseSuite("Demo Suite", 2));
}

// Leaves one pointer and one file open on purpose, checks how each report describes them, then
// cleans up and expects no problems.
TEST(EndOfRun, ReportsLeaksAndOpenHandles) {
    kestrix::test::TempDir dir;
    HostMemory memory;
    // Handles are counted for the whole process, so the count at the start serves as the baseline
    // and files opened earlier are not blamed on this run.
    const int before = KestrixFiles_OpenHandleCount();
    void* p = memory.newPointer(64, "Kestrix.aex", "Output Options");
    HANDLE h = CreateFileA(dir.file("x").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // A null registry means there are no suites to check, leaving just the memory and file
    // problems, in that order.
    auto problems = kestrix::host::endOfRunProblems(memory, nullptr, before);
    ASSERT_EQ(2u, problems.size());
    EXPECT_EQ("leaked pointer of 64 bytes owned by Kestrix.aex (Output Options)", problems[0]);
    EXPECT_EQ("1 file handle(s) left open", problems[1]);
    const auto files = kestrix::host::fileHandleReport();
    // This report gives the absolute number of open handles, hence before + 1, whereas the problem
    // text above counts only the one beyond the baseline.
    EXPECT_EQ(before + 1, files["open"]);
    EXPECT_EQ(dir.file("x"), files["paths"].back());
    const auto mem = kestrix::host::memoryReport(memory);
    EXPECT_EQ(64, mem["outstanding"][0]["size"]);
    EXPECT_EQ("Output Options", mem["outstanding"][0]["description"]);
    std::string error;
    ASSERT_TRUE(kestrix::host::writeJson(dir.file("r.json"), mem, &error)) << error;
    auto text = kestrix::test::readFile(dir.file("r.json"));
    // Parsing the written file must give back an equal value, so nothing is lost on the way to
    // disk.
    EXPECT_EQ(mem, kestrix::host::Json::parse(text.begin(), text.end()));
    const auto run = kestrix::host::runReport(memory, nullptr, before);
    EXPECT_EQ(2u, run["problems"].size());
    // Without a registry the section is left out altogether rather than written empty.
    EXPECT_FALSE(run.contains("suites"));
    // With the handle closed and the pointer returned, the same baseline must yield an empty list.
    CloseHandle(h);
    memory.disposePointer(p);
    EXPECT_TRUE(kestrix::host::endOfRunProblems(memory, nullptr, before).empty());
}

}  // namespace
