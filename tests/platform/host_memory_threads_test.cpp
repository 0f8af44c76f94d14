/*
 * Runs HostMemory and SuiteRegistry from many threads at once and checks that no allocation or
 * acquisition is lost or charged to the wrong host. Workers go through the basic suite's function
 * table, as a plug-in would, and through HostMemory directly. The totals are read only after every
 * worker has joined, so they are exact numbers. The first test shares one registry between all
 * threads; the second keeps several alive side by side.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "hosts/common/host_memory.h"
#include "hosts/common/suite_registry.h"

namespace {

using kestrix::host::HostMemory;

// Plug-ins allocate and acquire suites from the host's worker threads.
TEST(HostMemoryThreads, AccountingHoldsAcrossThreads) {
    // The workers hold references to both objects, so they must be joined before this scope ends.
    HostMemory memory;
    kestrix::host::SuiteRegistry suites(memory);
    // The address of the token serves as the suite pointer; its value is not used.
    static const int token = 0;
    suites.add("Worker Suite", 1, &token);
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t) {
        workers.emplace_back([&memory, &suites] {
            const SPBasicSuite* basic = suites.basicSuite();
            for (int i = 0; i < 500; ++i) {
                const void* s = nullptr;
                basic->AcquireSuite("Worker Suite", 1, &s);
                // Sizes run from 16 to 22, so blocks of different sizes are live together.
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
    // Each round counts two allocations, the pointer and the handle; growing the handle from 8 to
    // 32 bytes is not counted as another. That gives 8 × 500 × 2 = 8000.
    EXPECT_EQ(8u * 500u * 2u, memory.totals().allocations);
    EXPECT_TRUE(suites.allReleased());
    EXPECT_EQ(4000, suites.uses()[0].acquired);
}

// Three hosts in one process, each with its own registry, serve their plug-ins
// from threads at once, while other registries come and go: every acquisition
// and block lands in the registry and memory whose basic suite was called.
TEST(HostMemoryThreads, RegistriesAliveTogetherEachCountTheirOwn) {
    constexpr int kHosts = 3, kThreadsPerHost = 3, kRounds = 300;
    // Elements of one array have distinct addresses, so the pointer a thread gets back tells which
    // host answered.
    static const int tokens[kHosts] = {};
    std::vector<std::unique_ptr<HostMemory>> memories;
    std::vector<std::unique_ptr<kestrix::host::SuiteRegistry>> registries;
    for (int h = 0; h < kHosts; ++h) {
        memories.push_back(std::make_unique<HostMemory>());
        registries.push_back(std::make_unique<kestrix::host::SuiteRegistry>(*memories.back()));
        // Every host uses the same suite name but its own version, 1 to 3. A request that reached
        // another host's registry would find no such version there.
        registries.back()->add("Host Suite", h + 1, &tokens[h]);
    }
    // Workers only count mismatches here; the result is checked once, after the join.
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    // h is captured by value, because the loop moves on while the threads are still running.
    for (int h = 0; h < kHosts; ++h)
        for (int t = 0; t < kThreadsPerHost; ++t)
            workers.emplace_back([&, h] {
                const SPBasicSuite* basic = registries[size_t(h)]->basicSuite();
                for (int i = 0; i < kRounds; ++i) {
                    const void* s = nullptr;
                    if (basic->AcquireSuite("Host Suite", h + 1, &s) != kSPNoError || s != &tokens[h]) ++wrong;
                    void* block = nullptr;
                    if (basic->AllocateBlock(8 + size_t(i % 5), &block) != kSPNoError) ++wrong;
                    if (basic->FreeBlock(block) != kSPNoError) ++wrong;
                    if (basic->ReleaseSuite("Host Suite", h + 1) != kSPNoError) ++wrong;
                }
            });
    // Registries made and dropped meanwhile take and give back places of their own.
    workers.emplace_back([&] {
        HostMemory passing;
        for (int i = 0; i < 200; ++i) {
            kestrix::host::SuiteRegistry r(passing);
            const void* s = nullptr;
            // This registry has no suites, so the request must fail even though the first host
            // offers the same name and version at that moment.
            if (r.basicSuite()->AcquireSuite("Host Suite", 1, &s) != kSPSuiteNotFoundError) ++wrong;
        }
    });
    for (auto& w : workers) w.join();
    EXPECT_EQ(wrong.load(), 0);
    for (int h = 0; h < kHosts; ++h) {
        SCOPED_TRACE(h);
        const auto uses = registries[size_t(h)]->uses();
        ASSERT_EQ(uses.size(), 1u);
        EXPECT_EQ(uses[0].version, h + 1);
        // 3 threads × 300 rounds give 900 acquisitions for each host.
        EXPECT_EQ(uses[0].acquired, kThreadsPerHost * kRounds);
        EXPECT_TRUE(registries[size_t(h)]->allReleased());
        // The failed requests of the passing registries must not turn up in these.
        EXPECT_TRUE(registries[size_t(h)]->unknownRequests().empty());
        EXPECT_EQ(memories[size_t(h)]->totals().allocations, uint64_t(kThreadsPerHost * kRounds));
        EXPECT_TRUE(memories[size_t(h)]->outstanding().empty());
    }
    // The registries were built on the memories, so they are dropped first.
    registries.clear();
}

}  // namespace
