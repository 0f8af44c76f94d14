/*
 * Runs eight threads of 500 passes each against one HostMemory and one SuiteRegistry. Every pass
 * gives back the suite, the pointer and the handle it took, so nothing may be left over. The
 * totals are read after the threads have joined and must be exact, since a lost update would make
 * a count come out wrong.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "hosts/common/host_memory.h"
#include "hosts/common/suite_registry.h"

namespace {

using kestrix::host::HostMemory;

// Plug-ins allocate and acquire suites from the host's worker threads.
TEST(HostMemoryThreads, AccountingHoldsAcrossThreads) {
    HostMemory memory;
    kestrix::host::SuiteRegistry suites(memory);
    static const int token = 0;
    suites.add("Worker Suite", 1, &token);
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&memory, &suites] {
            const SPBasicSuite* basic = suites.basicSuite();
            for (int i = 0; i < 500; ++i) {
                const void* s = nullptr;
                basic->AcquireSuite("Worker Suite", 1, &s);
                void* p = memory.newPointer(16 + i % 7, "worker");
                HostMemory::Handle h = memory.newHandle(8, "worker");
                memory.setHandleSize(h, 32);
                memory.lockHandle(h);
                memory.unlockHandle(h);
                memory.disposeHandle(h);
                memory.disposePointer(p);
                basic->ReleaseSuite("Worker Suite", 1);
            }
        });
    }
    for (auto& w : workers) w.join();
    EXPECT_TRUE(memory.outstanding().empty());
    EXPECT_TRUE(memory.misuse().empty());
    // Two allocations a pass, one pointer and one handle; growing the handle does not count as
    // another.
    EXPECT_EQ(8u * 500u * 2u, memory.totals().allocations);
    EXPECT_TRUE(suites.allReleased());
    EXPECT_EQ(4000, suites.uses()[0].acquired);
}

}  // namespace
