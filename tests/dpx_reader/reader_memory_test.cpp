// The reader's memory: a decode that runs out of it throws std::bad_alloc
// with OutOfMemory as its reason and leaves the reader usable, and the band
// buffers alive at once stay within the frame's bound however far the
// reading runs ahead of the workers. This program replaces operator new, to
// refuse large allocations on request and to count the page-aligned ones
// (the band buffers); it is a test program of its own for that reason.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "dpx/reader.h"
#include "internal/page_buffer.h"
#include "internal/row_decoder.h"
#include "tests/dpx_reader/reader_support.h"
#include "tests/support/dpx_fixture.h"

namespace {

std::atomic<bool> gRefuseLarge{false};
constexpr std::size_t kLarge = std::size_t(1) << 30;

// Page-aligned blocks alive now, and the most alive at once since the last reset.
std::atomic<int> gLivePages{0};
std::atomic<int> gPeakPages{0};

void resetPeak() { gPeakPages = gLivePages.load(); }

void* allocate(std::size_t size, std::size_t alignment) {
    if (gRefuseLarge && size >= kLarge) throw std::bad_alloc();
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) p = std::malloc(size ? size : 1);
    else if (posix_memalign(&p, alignment, size ? size : 1) != 0) p = nullptr;
    if (!p) throw std::bad_alloc();
    if (alignment == dpx::kPageBytes) {
        const int live = ++gLivePages;
        for (int peak = gPeakPages; live > peak && !gPeakPages.compare_exchange_weak(peak, live);) {
        }
    }
    return p;
}

void release(void* p, std::size_t alignment) noexcept {
    if (!p) return;
    if (alignment == dpx::kPageBytes) --gLivePages;
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size, 0); }
void* operator new[](std::size_t size) { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a)); }
void operator delete(void* p) noexcept { release(p, 0); }
void operator delete[](void* p) noexcept { release(p, 0); }
void operator delete(void* p, std::size_t) noexcept { release(p, 0); }
void operator delete[](void* p, std::size_t) noexcept { release(p, 0); }
void operator delete(void* p, std::align_val_t a) noexcept { release(p, std::size_t(a)); }
void operator delete[](void* p, std::align_val_t a) noexcept { release(p, std::size_t(a)); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { release(p, std::size_t(a)); }
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept { release(p, std::size_t(a)); }

using dpx::ReadError;
using dpx::SampleType;
using namespace kestrix::test::fixture;

namespace {

// A 4 x 2 luma element of 64-bit samples whose header then says its lines
// hold 2^27 samples, so that decoding `huge` needs a buffer of 1 GiB. It is
// refused before anything is read into the caller's buffer (a small one
// stands in for what the region needs); afterwards the same reader decodes
// `real` of the true image.
void expectRefusedThenUsable(uint16_t orientation, dpx::Region huge, SampleType type, dpx::Region real) {
    Layout l;
    l.descriptor = 6;
    l.bitDepth = 64;
    l.width = 4;
    l.height = 2;
    l.orientation = orientation;
    const auto data = elementData(l, std::vector<uint64_t>(8, 0));
    MemoryInStream stream(file(header(l, data.size()), data));
    dpx::Reader reader;
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    reader.header.pixelsPerLine = uint32_t(1) << 27;

    std::vector<uint8_t> out(64, 0xCD);
    gRefuseLarge = true;
    EXPECT_THROW(reader.decodeRegion(out.data(), type, huge, 6), std::bad_alloc);
    gRefuseLarge = false;
    EXPECT_EQ(reader.lastError(), ReadError::OutOfMemory);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xCD));

    reader.header.pixelsPerLine = 4;
    EXPECT_TRUE(reader.decodeRegion(out.data(), type, real, 6));
    EXPECT_EQ(reader.lastError(), ReadError::None);
}

}  // namespace

// One line of 2^27 64-bit samples: a converting row needs a 1 GiB buffer.
TEST(ReaderMemory, RowBufferThatCannotBeHadThrowsWithItsReason) {
    expectRefusedThenUsable(0, {0, 0, (1 << 27) - 1, 0}, SampleType::UInt8, {0, 0, 3, 1});
}

// Orientation 4: one picture column is one stored line of 2^27 samples, and
// the band it is transposed from takes 1 GiB. The picture is 2 x 4.
TEST(ReaderMemory, TransposingBandThatCannotBeHadThrowsWithItsReason) {
    expectRefusedThenUsable(4, {0, 0, 0, (1 << 27) - 1}, SampleType::Float64, {0, 0, 1, 3});
}

namespace {

// A pool provider whose workers take their time over each task, so that the
// reading thread would run far ahead of them if nothing held it back.
class SlowProvider : public IlmThread::ThreadPoolProvider {
public:
    explicit SlowProvider(int threads) {
        for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
    }
    ~SlowProvider() override { finish(); }
    int numThreads() const override { return static_cast<int>(workers_.size()); }
    void setNumThreads(int) override {}
    void addTask(IlmThread::Task* task) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(task);
            ++queued;
        }
        ready_.notify_one();
    }
    void finish() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        ready_.notify_all();
        for (auto& w : workers_)
            if (w.joinable()) w.join();
    }

    std::atomic<int> queued{0};

private:
    void work() {
        for (;;) {
            IlmThread::Task* task;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                ready_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) return;
                task = queue_.front();
                queue_.pop_front();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            IlmThread::TaskGroup* group = task->group();
            task->execute();
            delete task;
            group->finishOneTask();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<IlmThread::Task*> queue_;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

// A tall 10-bit frame makes many bands; with slow workers, and with none,
// no more band buffers exist at once than the frame allows, and the samples
// are those of the file.
TEST(ReaderMemory, BandsInFlightStayBounded) {
    Layout l;
    l.bitDepth = 10;
    l.packing = 1;
    l.width = 1024;  // 4096 bytes a line: 256 lines a band
    l.height = 2400;
    l.bigEndian = true;
    const auto samples = randomSamples(l, 21);
    const auto bytes = file(l, samples);
    const auto want = expected(l, samples, SampleType::UInt16, whole(l));
    auto& pool = IlmThread::ThreadPool::globalThreadPool();
    for (int threads : {0, 2}) {
        SCOPED_TRACE(threads);
        SlowProvider* provider = threads > 0 ? new SlowProvider(threads) : nullptr;
        if (provider) pool.setThreadProvider(provider);  // the pool owns it
        else pool.setNumThreads(0);
        resetPeak();
        const auto got = decode(bytes, SampleType::UInt16, whole(l));
        const int peak = gPeakPages.load();
        EXPECT_EQ(got, want);
        EXPECT_LE(peak, static_cast<int>(dpx::bandsInFlight(threads)));
        if (provider) {
            // The reading ran ahead of the workers, over many more bands.
            EXPECT_GT(peak, threads);
            EXPECT_GT(provider->queued.load(), 2 * static_cast<int>(dpx::bandsInFlight(threads)));
        } else {
            EXPECT_EQ(peak, 1);
        }
        pool.setNumThreads(0);
    }
}
