// Decoding on the global pool: any number of worker threads gives the same
// samples as none, a failed row still waits for the rows queued before it,
// and decodes run inside the pool's own tasks finish; readers at once and
// a pool resized under them.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dpx/reader.h"
#include "internal/element_format.h"
#include "internal/global_thread_provider.h"
#include "internal/spinning_thread_provider.h"
#include "tests/dpx_reader/pool_support.h"
#include "tests/support/dpx_fixture.h"
#include "tests/dpx_reader/reader_support.h"
#include "tests/support/testing.h"

using dpx::Region;
using dpx::SampleType;
using namespace kestrix::test::fixture;
using dpx::SpinningThreadProvider;
using kestrix::test::FnTask;
using kestrix::test::Watchdog;

namespace {

struct PoolSize {
    explicit PoolSize(int n) { IlmThread::ThreadPool::globalThreadPool().setNumThreads(n); }
    ~PoolSize() { IlmThread::ThreadPool::globalThreadPool().setNumThreads(0); }
};

struct DepthCase {
    uint8_t depth;
    uint16_t packing;
};
const DepthCase kDepths[] = {{8, 0}, {10, 0}, {10, 1}, {10, 2}, {12, 0},
                             {12, 1}, {12, 2}, {16, 0}, {32, 0}, {64, 0}};

// 10-bit filled by method A, big-endian: one converting task per row.
Layout filled10Big(uint32_t width, uint32_t height) {
    Layout l;
    l.bitDepth = 10;
    l.packing = 1;
    l.width = width;
    l.height = height;
    l.bigEndian = true;
    return l;
}

std::vector<uint64_t> samplesFor(const Layout& l, uint32_t seed) {
    auto s = randomSamples(l, seed);
    if (l.bitDepth == 32)
        for (auto& v : s) v = 0x3F000000u | (v & 0x7FFFFF);  // floats in [0.5, 1)
    if (l.bitDepth == 64)
        for (auto& v : s) v = 0x4000000000000000ull | (v & 0xFFFFFFFFFFFFFull);
    return s;
}

}  // namespace

TEST(ReaderThreads, ManyWorkersMatchNone) {
    for (const DepthCase& d : kDepths)
        for (bool big : {false, true}) {
            Layout l;
            l.descriptor = 51;
            l.bitDepth = d.depth;
            l.packing = d.packing;
            l.width = 67;
            l.height = 64;
            l.bigEndian = big;
            SCOPED_TRACE(::testing::Message() << int(d.depth) << "/" << d.packing << " big " << big);
            const auto bytes = file(l, samplesFor(l, d.depth));
            for (SampleType t : {SampleType::UInt8, SampleType::UInt16, SampleType::Float32}) {
                for (Region r : {whole(l), Region{3, 5, 60, 50}}) {
                    std::vector<uint8_t> inline_, pooled;
                    {
                        PoolSize none(0);
                        inline_ = decode(bytes, t, r);
                    }
                    {
                        PoolSize many(8);
                        pooled = decode(bytes, t, r);
                    }
                    ASSERT_FALSE(inline_.empty());
                    EXPECT_EQ(inline_, pooled);
                }
            }
        }
}

TEST(ReaderThreads, FailedFetchWaitsForQueuedRows) {
    PoolSize many(8);
    for (const DepthCase& d : kDepths) {
        if (d.depth >= 32) continue;
        Layout l;
        l.bitDepth = d.depth;
        l.packing = d.packing;
        l.width = 300;
        l.height = 10;
        SCOPED_TRACE(::testing::Message() << int(d.depth) << "/" << d.packing);
        expectFailureAtRow5(l, d.depth == 8 ? SampleType::UInt32 : SampleType::Float32);
    }
}

// Readers on separate streams share the pool from several threads at once.
TEST(ReaderThreads, ConcurrentReaders) {
    PoolSize many(4);
    const Layout l = filled10Big(129, 40);
    const auto samples = randomSamples(l, 77);
    const auto bytes = file(l, samples);
    const auto want = expected(l, samples, SampleType::UInt16, whole(l));
    std::vector<std::vector<uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] { results[i] = decode(bytes, SampleType::UInt16, whole(l)); });
    for (auto& t : threads) t.join();
    for (const auto& r : results) EXPECT_EQ(r, want);
}

// From the start the global pool runs on our provider, and the sizes a host
// sets reach it.
TEST(ReaderThreads, GlobalPoolRunsOurProvider) {
    auto& pool = IlmThread::ThreadPool::globalThreadPool();
    for (int threads : {3, 1, 6}) {
        PoolSize size(threads);
        EXPECT_EQ(pool.numThreads(), threads);
        std::atomic<int> onWorker{0};
        {
            IlmThread::TaskGroup group;
            for (int i = 0; i < 50; ++i)
                IlmThread::ThreadPool::addGlobalTask(
                    new FnTask(&group, [&] { onWorker.fetch_add(SpinningThreadProvider::onWorkerThread()); }));
        }
        EXPECT_EQ(onWorker.load(), 50);
    }
    EXPECT_EQ(pool.numThreads(), 0);
}

// Installing on a pool that already has workers keeps their number.
TEST(ReaderThreads, InstallKeepsThePoolsThreadCount) {
    IlmThread::ThreadPool pool(3);  // OpenEXR's own provider
    dpx::installThreadProvider(pool);
    EXPECT_EQ(pool.numThreads(), 3);
    std::atomic<int> onWorker{0};
    {
        IlmThread::TaskGroup group;
        for (int i = 0; i < 20; ++i)
            pool.addTask(new FnTask(&group, [&] { onWorker.fetch_add(SpinningThreadProvider::onWorkerThread()); }));
    }
    EXPECT_EQ(onWorker.load(), 20);
}

// A pipeline that runs its own work as tasks on the global pool decodes a
// frame inside each: with as many such tasks as workers, and more, every
// decode finishes, on both the row-task and the byte-swap route.
TEST(ReaderThreads, DecodesInsidePoolTasksFinish) {
    Watchdog watchdog("decodes inside pool tasks");
    const int threads = 4;
    PoolSize size(threads);
    const Layout rows = filled10Big(67, 48);
    Layout swapped = rows;
    swapped.bitDepth = 16;
    swapped.packing = 0;
    swapped.width = 2000;  // several swap chunks
    for (const Layout& l : {rows, swapped}) {
        SCOPED_TRACE(int(l.bitDepth));
        const auto samples = randomSamples(l, 9);
        const auto bytes = file(l, samples);
        const auto want = expected(l, samples, SampleType::UInt16, whole(l));
        for (int outer : {threads, 3 * threads}) {
            SCOPED_TRACE(outer);
            std::atomic<int> good{0};
            {
                IlmThread::TaskGroup group;
                for (int i = 0; i < outer; ++i)
                    IlmThread::ThreadPool::addGlobalTask(new FnTask(&group, [&] {
                        good.fetch_add(decode(bytes, SampleType::UInt16, whole(l)) == want);
                    }));
            }
            EXPECT_EQ(good.load(), outer);
        }
    }
}

// Rows decoded in bands give the file's samples on every route: each depth
// and packing, both byte orders, lines with even and odd padding, full and
// inner regions, with no workers (one band) and several (a band each).
TEST(ReaderThreads, BandsGiveTheFilesSamples) {
    const DepthCase depths[] = {{8, 0}, {10, 0}, {10, 1}, {10, 2}, {12, 0}, {12, 1}, {12, 2}, {16, 0}};
    for (const DepthCase& d : depths)
        for (bool big : {false, true})
            for (uint32_t padding : {0u, 3u}) {
                Layout l;
                l.bitDepth = d.depth;
                l.packing = d.packing;
                l.width = 300;
                l.height = 60;
                l.bigEndian = big;
                l.endOfLinePadding = padding;
                SCOPED_TRACE(::testing::Message() << int(d.depth) << "/" << d.packing << " big " << big
                                                  << " padding " << padding);
                const auto samples = randomSamples(l, d.depth + padding);
                const auto bytes = file(l, samples);
                for (SampleType t : {SampleType::UInt8, SampleType::UInt16, SampleType::Float32})
                    for (Region r : {whole(l), Region{7, 3, 290, 58}}) {
                        const auto want = expected(l, samples, t, r);
                        for (int threads : {0, 5}) {
                            SCOPED_TRACE(::testing::Message() << threads << " threads, type " << int(t)
                                                              << ", left " << r.left);
                            PoolSize size(threads);
                            EXPECT_EQ(decode(bytes, t, r), want);
                        }
                    }
            }
}

// A fetch that fails anywhere in a band, at a row's first byte, inside it,
// just past it or between rows: every row before the first one that cannot
// be read in full is decoded, every row from it on is untouched, and the
// decode returns false.
TEST(ReaderThreads, FailureInsideABandStopsAtItsRow) {
    struct Case {
        const char* name;
        uint8_t depth;
        uint16_t packing;
        bool big;
        uint32_t padding;
        SampleType type;
        Region region;
    } cases[] = {
        {"16-bit, inner region, padded lines", 16, 0, false, 4, SampleType::UInt8, {3, 2, 30, 11}},
        {"10-bit filled A, big-endian, full width", 10, 1, true, 0, SampleType::UInt16, {0, 0, 39, 11}},
        {"12-bit packed, inner region", 12, 0, false, 0, SampleType::Float32, {5, 1, 33, 10}},
    };
    for (const Case& c : cases) {
        Layout l;
        l.bitDepth = c.depth;
        l.packing = c.packing;
        l.bigEndian = c.big;
        l.endOfLinePadding = c.padding;
        l.width = 40;
        l.height = 12;
        const auto samples = randomSamples(l, 31);
        const auto data = elementData(l, samples);
        const auto bytes = file(header(l, data.size()), data);
        // Where each region row lies in the file.
        const dpx::Storage storage = dpx::readStorage(c.depth, c.packing);
        const uint64_t lineSamples = uint64_t(l.width) * components(l);
        const uint64_t stride = dpx::lineBytes(storage, lineSamples) + c.padding;
        const uint64_t count = uint64_t(c.region.right - c.region.left + 1) * components(l);
        const dpx::LineSpan span = dpx::lineSpan(storage, uint64_t(c.region.left) * components(l), count);
        const int32_t rows = c.region.bottom - c.region.top + 1;
        auto rowStart = [&](int32_t r) { return 2048 + (c.region.top + r) * stride + span.offset; };
        std::vector<uint64_t> failures;
        for (int32_t r = 0; r < rows; ++r)
            for (uint64_t at : {rowStart(r), rowStart(r) + 1, rowStart(r) + span.bytes - 1,
                                rowStart(r) + span.bytes, rowStart(r) + span.bytes + 1})
                failures.push_back(at);
        const auto want = expected(l, samples, c.type, c.region);
        const size_t rowBytes = static_cast<size_t>(count) * typeSize(c.type);
        for (int threads : {0, 3}) {
            PoolSize size(threads);
            for (uint64_t failFrom : failures) {
                SCOPED_TRACE(::testing::Message() << c.name << ", " << threads << " threads, reads fail from "
                                                  << failFrom);
                int32_t failing = 0;
                while (failing < rows && rowStart(failing) + span.bytes <= failFrom) ++failing;
                MemoryInStream stream(bytes);
                stream.failFrom = failFrom;
                dpx::Reader reader;
                reader.attachStream(&stream);
                ASSERT_TRUE(reader.loadHeader());
                std::vector<uint8_t> out(rowBytes * rows, 0xCD);
                Region r = c.region;
                EXPECT_EQ(reader.decodeRegion(out.data(), c.type, r, l.descriptor), failing == rows);
                const size_t done = rowBytes * failing;
                EXPECT_TRUE(std::equal(want.begin(), want.begin() + done, out.begin()));
                EXPECT_EQ(std::vector<uint8_t>(out.begin() + done, out.end()),
                          std::vector<uint8_t>(out.size() - done, 0xCD));
            }
        }
    }
}

namespace {

// Decodes `region` of element 0 of the file at `path` through the default stream.
std::vector<uint8_t> decodeFile(const std::string& path, SampleType type, Region region) {
    InStream stream;
    if (!stream.open(path.c_str())) return {};
    dpx::Reader reader;
    reader.attachStream(&stream);
    if (!reader.loadHeader()) return {};
    const size_t n = size_t(region.right - region.left + 1) * size_t(region.bottom - region.top + 1) *
                     reader.header.componentCount(0) * typeSize(type);
    std::vector<uint8_t> out(n, 0xCD);
    if (!reader.decodeRegion(out.data(), type, region, reader.header.elements[0].descriptor)) return {};
    return out;
}

}  // namespace

// Row and band counts just below, at and above the number of workers, and
// byte-swap chunk counts around 4096 samples and around the workers: at 1, 2
// and 16 threads every decode gives what the file holds, as at none.
TEST(ReaderThreads, CountsAroundTheWorkersMatchInlineDecoding) {
    struct Shape {
        const char* route;
        uint8_t descriptor, depth;
        uint16_t packing;
        uint32_t width, height;
        SampleType type;
    };
    std::vector<Shape> shapes;
    // Row tasks: 10-bit filled, big-endian, to 16 bits; rows per band follow the workers.
    for (uint32_t rows : {1u, 2u, 3u, 15u, 16u, 17u, 33u})
        shapes.push_back({"rows", 50, 10, 1, 37, rows, SampleType::UInt16});
    // Lines of 256 KB: bands of at most four rows, so several per worker.
    shapes.push_back({"long lines", 50, 10, 1, 65536, 9, SampleType::UInt8});
    // Whole rows swapped in chunks of 4096: counts about one chunk, and about 16.
    for (uint32_t samples : {1u, 4095u, 4096u, 4097u, 8193u, 65535u, 65537u})
        shapes.push_back({"swap 16", 6, 16, 0, samples, 1, SampleType::UInt16});
    shapes.push_back({"swap 16 rows", 6, 16, 0, 256, 256, SampleType::UInt16});
    shapes.push_back({"swap 32", 6, 32, 0, 4097, 2, SampleType::Float32});
    for (const Shape& s : shapes) {
        Layout l;
        l.descriptor = s.descriptor;
        l.bitDepth = s.depth;
        l.packing = s.packing;
        l.width = s.width;
        l.height = s.height;
        l.bigEndian = true;
        SCOPED_TRACE(::testing::Message() << s.route << " " << s.width << "x" << s.height);
        const auto samples = samplesFor(l, s.width + s.height);
        const auto bytes = file(l, samples);
        std::vector<uint8_t> want;
        if (s.depth == 32) {  // floats read as floats: the stored bits
            for (uint64_t v : samples) {
                const uint32_t bits = static_cast<uint32_t>(v);
                const auto* b = reinterpret_cast<const uint8_t*>(&bits);
                want.insert(want.end(), b, b + 4);
            }
        } else {
            want = expected(l, samples, s.type, whole(l));
        }
        std::vector<uint8_t> inline_;
        {
            PoolSize none(0);
            inline_ = decode(bytes, s.type, whole(l));
        }
        ASSERT_EQ(inline_, want);
        for (int threads : {1, 2, 16}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads");
            PoolSize size(threads);
            EXPECT_EQ(decode(bytes, s.type, whole(l)), want);
        }
    }
}

// Six readers on six files and four on one file they share, all at once on
// the shared pool, each with a stream of its own, each decoding three times.
TEST(ReaderThreads, ReadersOnDifferentFilesAndOnASharedFileAtOnce) {
    Watchdog watchdog("readers at once");
    PoolSize size(4);
    kestrix::test::TempDir dir;
    struct Job {
        Layout layout;
        SampleType type;
        std::string path;
        std::vector<uint8_t> want;
    };
    const DepthCase kinds[] = {{10, 1}, {12, 0}, {16, 0}, {8, 0}, {10, 2}, {12, 1}};
    std::vector<Job> jobs;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        Job job;
        job.layout = filled10Big(uint32_t(50 + 9 * i), uint32_t(40 + 3 * i));
        job.layout.bitDepth = kinds[i].depth;
        job.layout.packing = kinds[i].packing;
        job.layout.bigEndian = i % 2 == 0;
        job.type = i % 3 == 0 ? SampleType::UInt8 : i % 3 == 1 ? SampleType::UInt16 : SampleType::Float32;
        const auto samples = randomSamples(job.layout, uint32_t(i) + 3);
        job.path = dir.file("file" + std::to_string(i) + ".dpx");
        kestrix::test::writeFile(job.path, file(job.layout, samples));
        job.want = expected(job.layout, samples, job.type, whole(job.layout));
        jobs.push_back(std::move(job));
    }
    const Job shared = jobs[0];
    for (int i = 0; i < 4; ++i) jobs.push_back(shared);
    std::vector<int> good(jobs.size(), 0);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < jobs.size(); ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round)
                good[i] += decodeFile(jobs[i].path, jobs[i].type, whole(jobs[i].layout)) == jobs[i].want;
        });
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(good[i], 3) << "reader " << i;
}

// Host layers size the pool whenever they start or stop, also while other
// readers decode: every decode still completes with the file's samples.
TEST(ReaderThreads, PoolResizedWhileReadersDecode) {
    Watchdog watchdog("pool resized while readers decode");
    const Layout rows = filled10Big(83, 70);
    Layout swapped = rows;
    swapped.bitDepth = 16;
    swapped.packing = 0;
    swapped.width = 700;  // several swap chunks
    struct Job {
        Layout layout;
        std::vector<uint8_t> bytes, want;
    };
    std::vector<Job> jobs;
    for (const Layout& l : {rows, swapped}) {
        const auto samples = randomSamples(l, l.bitDepth);
        jobs.push_back({l, file(l, samples), expected(l, samples, SampleType::UInt16, whole(l))});
    }
    std::atomic<bool> stop{false};
    std::atomic<int> decodes{0}, wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&, i] {
            const Job& job = jobs[size_t(i) % jobs.size()];
            while (!stop.load()) {
                if (decode(job.bytes, SampleType::UInt16, whole(job.layout)) != job.want) wrong.fetch_add(1);
                decodes.fetch_add(1);
            }
        });
    auto& pool = IlmThread::ThreadPool::globalThreadPool();
    for (int round = 0; round < 3; ++round)
        for (int threads : {3, 0, 1, 16, 2, 0, 8}) {
            pool.setNumThreads(threads);
            const int seen = decodes.load();
            while (decodes.load() < seen + 2) std::this_thread::yield();
        }
    stop.store(true);
    for (auto& t : readers) t.join();
    pool.setNumThreads(0);
    EXPECT_EQ(wrong.load(), 0) << "of " << decodes.load() << " decodes";
}
