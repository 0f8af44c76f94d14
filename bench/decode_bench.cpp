// Decode throughput of a 4096 x 3112 RGB frame into uint16, in MB/s of output,
// with the pool at 0 worker threads and at the processor count. Each decode
// uses a fresh stream and reader, as a host does per frame, and the same
// page-aligned output buffer, touched once before the first.
//
// Per decode, where the time went: `read_cpu` the reading (calling) thread on
// a processor, `read_queued` the same thread ready but without one, and
// `read_blocked` the rest of the wall time, when it waited for the workers (a
// place for another band, the last tasks); `pool_cpu` and `pool_queued` the
// workers together.
#include <benchmark/benchmark.h>

#include <IlmThreadPool.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "frames.h"
#include "sched_times.h"
#include "internal/page_buffer.h"

namespace {

using kestrix::bench::FrameLayout;

// The bytes a whole-frame decode into uint16 takes, as the reader gives them;
// 0 when the frame cannot be read.
uint64_t frameBytes(const std::string& path) {
    InStream stream;
    if (!stream.open(path.c_str())) return 0;
    dpx::Reader reader;
    reader.attachStream(&stream);
    uint64_t bytes = 0;
    if (reader.loadHeader()) {
        const dpx::Region frame{0, 0, static_cast<int32_t>(reader.header.imageWidth()) - 1,
                                static_cast<int32_t>(reader.header.imageHeight()) - 1};
        if (!reader.regionBufferSize(0, frame, dpx::SampleType::UInt16, bytes)) bytes = 0;
    }
    reader.attachStream(nullptr);
    stream.close();
    return bytes;
}

void decodeFrame(benchmark::State& state, FrameLayout layout, uint16_t orientation = 0) {
    const std::string& path = kestrix::bench::framePath(layout, orientation);
    const uint64_t bytes = frameBytes(path);
    if (bytes == 0) {
        state.SkipWithError("cannot read the frame's header");
        return;
    }
    const int threads = static_cast<int>(state.range(0));
    IlmThread::ThreadPool::globalThreadPool().setNumThreads(threads);
    const dpx::PageBuffer out = dpx::newPageBuffer(static_cast<size_t>(bytes));
    std::memset(out.get(), 0, static_cast<size_t>(bytes));
    const auto readerBefore = kestrix::bench::threadTimes();
    const auto poolBefore = kestrix::bench::otherThreadsTimes();
    const auto wallBefore = std::chrono::steady_clock::now();
    for (auto _ : state) {
        InStream stream;
        if (!stream.open(path.c_str())) {
            state.SkipWithError("cannot open the frame");
            break;
        }
        dpx::Reader reader;
        reader.attachStream(&stream);
        if (!reader.loadHeader() || !reader.decodeImage(out.get(), dpx::SampleType::UInt16, 50)) {
            state.SkipWithError(dpx::readErrorText(reader.lastError()));
            break;
        }
        reader.attachStream(nullptr);
        stream.close();
        benchmark::DoNotOptimize(out.get());
        benchmark::ClobberMemory();
    }
    const double wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wallBefore).count();
    const auto reader = kestrix::bench::threadTimes() - readerBefore;
    const auto pool = kestrix::bench::otherThreadsTimes() - poolBefore;
    IlmThread::ThreadPool::globalThreadPool().setNumThreads(0);
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["read_cpu"] = reader.runningMs / n;
        state.counters["read_queued"] = reader.queuedMs / n;
        state.counters["read_blocked"] = (wallMs - reader.runningMs - reader.queuedMs) / n;
        state.counters["pool_cpu"] = pool.runningMs / n;
        state.counters["pool_queued"] = pool.queuedMs / n;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["output_MB/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsRate);
    state.counters["threads"] = threads;
}

void threadArgs(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(static_cast<int>(std::thread::hardware_concurrency()))->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK_CAPTURE(decodeFrame, 10bit_filledA_be, FrameLayout::Filled10ABig)->Apply(threadArgs);
BENCHMARK_CAPTURE(decodeFrame, 10bit_packed, FrameLayout::Packed10)->Apply(threadArgs);
BENCHMARK_CAPTURE(decodeFrame, 12bit_packed, FrameLayout::Packed12)->Apply(threadArgs);
BENCHMARK_CAPTURE(decodeFrame, 16bit_be_swap, FrameLayout::Big16)->Apply(threadArgs);
BENCHMARK_CAPTURE(decodeFrame, 16bit_le_whole_rows, FrameLayout::Little16)->Apply(threadArgs);
// The same stored lines seen mirrored, flipped, turned half a turn, transposed.
BENCHMARK_CAPTURE(decodeFrame, 16bit_le_mirrored, FrameLayout::Little16, 1)->Apply(threadArgs);
BENCHMARK_CAPTURE(decodeFrame, 16bit_le_flipped, FrameLayout::Little16, 2)->Apply(threadArgs);
BENCHMARK_CAPTURE(decodeFrame, 16bit_le_half_turn, FrameLayout::Little16, 3)->Apply(threadArgs);
BENCHMARK_CAPTURE(decodeFrame, 16bit_le_transposed, FrameLayout::Little16, 4)->Apply(threadArgs);
BENCHMARK_CAPTURE(decodeFrame, 16bit_le_transposed_turned, FrameLayout::Little16, 7)->Apply(threadArgs);
BENCHMARK_CAPTURE(decodeFrame, 10bit_filledA_be_transposed, FrameLayout::Filled10ABig, 4)->Apply(threadArgs);

BENCHMARK_MAIN();
