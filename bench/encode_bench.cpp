// Encode of one 4096 x 3112 RGB frame of uint16 samples through dpx::Writer,
// on one thread, for every layout the decode benchmark reads: to a stream
// that keeps nothing (the encoding alone) and to a sequence of new files
// (frame_0001.dpx, frame_0002.dpx, ... in $TMPDIR), one per frame, as a
// render writes them.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dpx/stream.h"
#include "dpx/writer.h"
#include "frames.h"

namespace {

using kestrix::bench::FrameLayout;
using kestrix::bench::kFrameHeight;
using kestrix::bench::kFrameWidth;

const std::vector<uint16_t>& frame() {
    static const std::vector<uint16_t> samples = [] {
        std::vector<uint16_t> v(size_t(kFrameWidth) * kFrameHeight * 3);
        std::mt19937 rng(7);
        for (uint16_t& s : v) s = static_cast<uint16_t>(rng());
        return v;
    }();
    return samples;
}

// The default file stream, or with `discard` one that keeps nothing; both
// count the writes they are handed.
class BenchStream : public OutStream {
public:
    explicit BenchStream(bool discard) : discard_(discard) {}
    size_t write(const void* data, size_t bytes) override {
        ++writes;
        return discard_ ? bytes : OutStream::write(data, bytes);
    }
    bool seek(int32_t offset, SeekOrigin origin) override { return discard_ || OutStream::seek(offset, origin); }
    int64_t writes = 0;

private:
    bool discard_;
};

bool encodeFrame(OutStream& out, FrameLayout layout, uint64_t& fileBytes) {
    const kestrix::bench::FrameFormat f = kestrix::bench::frameFormat(layout);
    dpx::Writer w;
    w.setOutStream(&out);
    w.setFileInformation("bench.dpx", "2026:01:01:00:00:00UTC", nullptr, nullptr, nullptr, 0xFFFFFFFF,
                         f.bigEndian);
    w.setImageSize(kFrameWidth, kFrameHeight);
    w.defineElement(0, 50, f.depth, 3, 3, f.packing, 0, 0, 0xFFFFFFFF, NAN, 0xFFFFFFFF, NAN, 0, 0);
    const bool ok = w.writeHeader() && w.writeElement(0, frame().data(), dpx::SampleType::UInt16) && w.finish();
    fileBytes = w.fileOffset;
    return ok;
}

// The path of frame `number` of a layout's sequence in $TMPDIR.
std::string framePath(FrameLayout layout, int64_t number) {
    const char* tmp = std::getenv("TMPDIR");
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04lld.dpx", static_cast<long long>(number));
    return std::string(tmp ? tmp : "/tmp") + "/kestrix-bench-" + std::to_string(getpid()) + "-" +
           kestrix::bench::frameName(layout) + "-" + name;
}

void encode(benchmark::State& state, FrameLayout layout, bool toFiles) {
    frame();
    uint64_t fileBytes = 0;
    int64_t writes = 0;
    int64_t number = 0;
    for (auto _ : state) {
        BenchStream out(!toFiles);
        if (toFiles) {
            const std::string path = framePath(layout, ++number);
            if (!out.open(path.c_str()) || !encodeFrame(out, layout, fileBytes)) state.SkipWithError("write failed");
            out.close();
            // Each frame is a new file; the last one goes, untimed, so the folder does not fill up.
            state.PauseTiming();
            std::remove(path.c_str());
            state.ResumeTiming();
        } else if (!encodeFrame(out, layout, fileBytes)) {
            state.SkipWithError("write failed");
        }
        writes = out.writes;
    }
    const double frames = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame().size() * 2));
    state.counters["input_MB/s"] =
        benchmark::Counter(frames * static_cast<double>(frame().size() * 2) / 1e6, benchmark::Counter::kIsRate);
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
    state.counters["writes"] = static_cast<double>(writes);  // per frame
}

void layouts(FrameLayout layout, const char* name) {
    benchmark::RegisterBenchmark((std::string("encode/") + name).c_str(), encode, layout, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("encode_to_files/") + name).c_str(), encode, layout, true)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
    for (FrameLayout l : {FrameLayout::Filled10ABig, FrameLayout::Packed10, FrameLayout::Packed12, FrameLayout::Big16,
                          FrameLayout::Little16})
        layouts(l, kestrix::bench::frameName(l));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
