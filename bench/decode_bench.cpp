// Decode throughput of a 4096 x 3112 RGB frame into uint16, in MB/s of output,
// with the pool at 0 worker threads and at the processor count. Each decode
// uses a fresh stream and reader, as a host does per frame.
#include <benchmark/benchmark.h>

#include <IlmThreadPool.h>

#include <thread>
#include <vector>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "frames.h"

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
    std::vector<uint16_t> out(static_cast<size_t>(bytes) / sizeof(uint16_t));
    for (auto _ : state) {
        InStream stream;
        if (!stream.open(path.c_str())) {
            state.SkipWithError("cannot open the frame");
            break;
        }
        dpx::Reader reader;
        reader.attachStream(&stream);
        if (!reader.loadHeader() || !reader.decodeImage(out.data(), dpx::SampleType::UInt16, 50)) {
            state.SkipWithError(dpx::readErrorText(reader.lastError()));
            break;
        }
        reader.attachStream(nullptr);
        stream.close();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    IlmThread::ThreadPool::globalThreadPool().setNumThreads(0);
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
