// What each decode queues on the global pool, seen through a pool provider
// that runs every task as it is queued and keeps a note of it. The provider
// stays installed for the life of this test program.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <vector>

#include "internal/endian_swap_task.h"
#include "dpx/reader.h"
#include "tests/support/dpx_fixture.h"
#include "tests/dpx_reader/reader_support.h"

using dpx::Region;
using dpx::SampleType;
using namespace kestrix::test::fixture;

namespace {

class CountingProvider : public IlmThread::ThreadPoolProvider {
public:
    struct Swap {
        int32_t count;
        const void* samples;
    };
    int numThreads() const override { return 0; }
    void setNumThreads(int) override {}
    void finish() override {}
    void addTask(IlmThread::Task* task) override {
        ++tasks;
        if (auto* s = dynamic_cast<EndianSwapImageBufferTask*>(task))
            swaps.push_back({s->count, s->samples});
        IlmThread::TaskGroup* group = task->group();
        task->execute();
        delete task;
        if (group) group->finishOneTask();
    }
    void clear() {
        tasks = 0;
        swaps.clear();
    }

    int tasks = 0;
    std::vector<Swap> swaps;
};

CountingProvider& countingPool() {
    static CountingProvider* provider = [] {
        auto* p = new CountingProvider;
        IlmThread::ThreadPool::globalThreadPool().setThreadProvider(p);  // the pool owns it
        return p;
    }();
    return *provider;
}

}  // namespace

// One task per region row on the converting routes, none for plain rows;
// byte-swap chunks of 4096 samples on the whole-rows route, and no chunk
// where there is nothing to swap.
TEST(ReaderTasks, QueuedPerDecode) {
    struct Case {
        const char* name;
        uint8_t descriptor, depth;
        uint16_t packing;
        uint32_t width, height;
        bool big;
        SampleType type;
        Region region;
        int tasks;
        std::vector<int32_t> swapCounts;
    } cases[] = {
        {"16-bit whole rows, 10000 samples", 6, 16, 0, 100, 100, true, SampleType::UInt16,
         {0, 0, 99, 99}, 3, {4096, 4096, 1808}},
        {"16-bit whole rows, 5000 samples", 6, 16, 0, 100, 100, true, SampleType::UInt16,
         {0, 10, 99, 59}, 2, {4096, 904}},
        {"16-bit little-endian whole rows", 6, 16, 0, 100, 100, false, SampleType::UInt16,
         {0, 0, 99, 99}, 0, {}},
        {"8-bit big-endian whole rows", 50, 8, 0, 100, 50, true, SampleType::UInt8,
         {0, 0, 99, 49}, 0, {}},
        {"10-bit one row", 50, 10, 1, 67, 9, true, SampleType::UInt16, {3, 4, 60, 4}, 1, {}},
        {"16-bit converted rows", 50, 16, 0, 67, 9, true, SampleType::UInt8, {0, 2, 66, 8}, 7, {}},
        {"8-bit plain rows", 50, 8, 0, 67, 9, true, SampleType::UInt8, {1, 2, 66, 8}, 0, {}},
    };
    CountingProvider& pool = countingPool();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout l;
        l.descriptor = c.descriptor;
        l.bitDepth = c.depth;
        l.packing = c.packing;
        l.width = c.width;
        l.height = c.height;
        l.bigEndian = c.big;
        const auto samples = randomSamples(l, 4);
        MemoryInStream stream(file(l, samples));
        dpx::Reader reader;
        reader.attachStream(&stream);
        ASSERT_TRUE(reader.loadHeader());
        Region r = c.region;
        const size_t sampleBytes = dpx::HeaderRecord::sampleTypeSize(c.type);
        std::vector<uint8_t> out(static_cast<size_t>(r.right - r.left + 1) * (r.bottom - r.top + 1) *
                                 components(l) * sampleBytes);
        pool.clear();
        ASSERT_TRUE(reader.decodeRegion(out.data(), c.type, r, c.descriptor));
        EXPECT_EQ(out, expected(l, samples, c.type, r));
        EXPECT_EQ(pool.tasks, c.tasks);
        ASSERT_EQ(pool.swaps.size(), c.swapCounts.size());
        for (size_t i = 0; i < c.swapCounts.size(); ++i) {
            EXPECT_EQ(pool.swaps[i].count, c.swapCounts[i]);
            EXPECT_EQ(pool.swaps[i].samples, out.data() + i * 4096 * sampleBytes);
        }
    }
}
