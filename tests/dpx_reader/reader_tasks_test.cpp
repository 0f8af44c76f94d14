// What each decode queues on the global pool, seen through a pool provider
// that runs every task as it is queued and keeps a note of it. The provider
// stays installed for the life of this test program.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <vector>

#include "internal/element_read_stream.h"
#include "internal/endian_swap_task.h"
#include "internal/row_task.h"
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
    struct Band {
        int32_t first, rows;
        bool operator==(const Band& o) const { return first == o.first && rows == o.rows; }
    };
    int numThreads() const override { return 0; }
    void setNumThreads(int) override {}
    void finish() override {}
    void addTask(IlmThread::Task* task) override {
        ++tasks;
        if (auto* s = dynamic_cast<EndianSwapImageBufferTask*>(task))
            swaps.push_back({s->count, s->samples});
        if (auto* r = dynamic_cast<dpx::RowTask<dpx::ElementReadStream>*>(task))
            bands.push_back({r->band.first, r->band.rows});
        IlmThread::TaskGroup* group = task->group();
        task->execute();
        delete task;
        if (group) group->finishOneTask();
    }
    void clear() {
        tasks = 0;
        swaps.clear();
        bands.clear();
    }

    int tasks = 0;
    std::vector<Swap> swaps;
    std::vector<Band> bands;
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

// A task per band of region rows on the converting routes, none for plain
// rows: rows are banded by bytes (1 MiB a band), one row a task where the
// bytes between rows outweigh the rows' own or padding would misalign their
// units. Byte-swap chunks of 256 KiB on the whole-rows route, and no chunk
// where there is nothing to swap. Whatever the grouping, the samples are the
// file's.
TEST(ReaderTasks, QueuedPerDecode) {
    using Band = CountingProvider::Band;
    struct Case {
        const char* name;
        uint8_t descriptor, depth;
        uint16_t packing;
        uint32_t width, height;
        bool big;
        uint32_t padding;
        SampleType type;
        Region region;
        std::vector<Band> bands;
        std::vector<int32_t> swapCounts;
    } cases[] = {
        {"16-bit whole rows, 10000 samples", 6, 16, 0, 100, 100, true, 0, SampleType::UInt16,
         {0, 0, 99, 99}, {}, {10000}},
        {"16-bit whole rows, 300000 samples", 50, 16, 0, 1000, 100, true, 0, SampleType::UInt16,
         {0, 0, 999, 99}, {}, {131072, 131072, 37856}},
        {"32-bit whole rows, 70000 samples", 6, 32, 0, 700, 100, true, 0, SampleType::Float32,
         {0, 0, 699, 99}, {}, {65536, 4464}},
        {"16-bit little-endian whole rows", 6, 16, 0, 100, 100, false, 0, SampleType::UInt16,
         {0, 0, 99, 99}, {}, {}},
        {"8-bit big-endian whole rows", 50, 8, 0, 100, 50, true, 0, SampleType::UInt8,
         {0, 0, 99, 49}, {}, {}},
        {"10-bit one row", 50, 10, 1, 67, 9, true, 0, SampleType::UInt16, {3, 4, 60, 4}, {{0, 1}}, {}},
        {"16-bit converted rows", 50, 16, 0, 67, 9, true, 0, SampleType::UInt8, {0, 2, 66, 8},
         {{0, 7}}, {}},
        {"16-bit rows of 6000 bytes: 174 to a band", 50, 16, 0, 1000, 400, true, 0, SampleType::UInt8,
         {0, 0, 999, 399}, {{0, 174}, {174, 174}, {348, 52}}, {}},
        {"10-bit rows of 4096 bytes: 256 to a band", 50, 10, 1, 1024, 600, false, 0,
         SampleType::UInt16, {0, 10, 1023, 599}, {{0, 256}, {256, 256}, {512, 78}}, {}},
        {"12-bit packed, a region inside the lines", 50, 12, 0, 300, 40, true, 0, SampleType::UInt8,
         {5, 3, 290, 38}, {{0, 36}}, {}},
        {"narrow region of wide lines: a row a task", 50, 16, 0, 1000, 9, false, 0,
         SampleType::UInt8, {0, 2, 9, 5}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}, {}},
        {"even padding keeps 16-bit rows aligned", 50, 16, 0, 67, 5, false, 2, SampleType::UInt8,
         {0, 0, 66, 4}, {{0, 5}}, {}},
        {"odd padding: a row a task", 50, 16, 0, 67, 3, false, 3, SampleType::UInt8, {0, 0, 66, 2},
         {{0, 1}, {1, 1}, {2, 1}}, {}},
        {"8-bit plain rows", 50, 8, 0, 67, 9, true, 0, SampleType::UInt8, {1, 2, 66, 8}, {}, {}},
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
        l.endOfLinePadding = c.padding;
        auto samples = randomSamples(l, 4);
        if (c.depth == 32)
            for (auto& v : samples) v = 0x3F000000u | (v & 0x7FFFFF);  // floats in [0.5, 1)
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
        if (c.depth != 32) {
            EXPECT_EQ(out, expected(l, samples, c.type, r));
        }
        EXPECT_EQ(pool.tasks, static_cast<int>(c.bands.size() + c.swapCounts.size()));
        EXPECT_EQ(pool.bands, c.bands);
        ASSERT_EQ(pool.swaps.size(), c.swapCounts.size());
        size_t at = 0;
        for (size_t i = 0; i < c.swapCounts.size(); ++i) {
            EXPECT_EQ(pool.swaps[i].count, c.swapCounts[i]);
            EXPECT_EQ(pool.swaps[i].samples, out.data() + at);
            at += static_cast<size_t>(c.swapCounts[i]) * sampleBytes;
        }
    }
}
