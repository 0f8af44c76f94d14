// Encode throughput of the writer for one 4096 x 3112 RGB frame of uint16
// samples, written to a stream that keeps nothing (the encoding alone) and to
// a file.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dpx/stream.h"
#include "dpx/writer.h"

namespace {

constexpr uint32_t kWidth = 4096;
constexpr uint32_t kHeight = 3112;

const std::vector<uint16_t>& frame() {
    static const std::vector<uint16_t> samples = [] {
        std::vector<uint16_t> v(size_t(kWidth) * kHeight * 3);
        std::mt19937 rng(7);
        for (uint16_t& s : v) s = static_cast<uint16_t>(rng());
        return v;
    }();
    return samples;
}

class DiscardStream : public OutStream {
public:
    size_t write(const void*, size_t bytes) override { return bytes; }
    bool seek(int32_t, SeekOrigin) override { return true; }
};

bool encodeFrame(OutStream& out, int bits, int packing, bool bigEndian) {
    dpx::Writer w;
    w.setOutStream(&out);
    w.setFileInformation("bench.dpx", "2026:01:01:00:00:00UTC", nullptr, nullptr, nullptr, 0xFFFFFFFF, bigEndian);
    w.setImageSize(kWidth, kHeight);
    w.defineElement(0, 50, static_cast<uint8_t>(bits), 3, 3, static_cast<uint16_t>(packing), 0, 0, 0xFFFFFFFF,
                    NAN, 0xFFFFFFFF, NAN, 0, 0);
    return w.writeHeader() && w.writeElement(0, frame().data(), dpx::SampleType::UInt16) && w.finish();
}

void encode(benchmark::State& state, int bits, int packing, bool bigEndian, bool toFile) {
    frame();
    const std::string path = "/tmp/kestrix-bench-encode-" + std::to_string(bits) + ".dpx";
    for (auto _ : state) {
        if (toFile) {
            OutStream out;
            if (!out.open(path.c_str()) || !encodeFrame(out, bits, packing, bigEndian)) state.SkipWithError("write failed");
            out.close();
        } else {
            DiscardStream out;
            if (!encodeFrame(out, bits, packing, bigEndian)) state.SkipWithError("write failed");
        }
    }
    if (toFile) std::remove(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame().size() * 2));
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(encode, filled10A_be, 10, 1, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, packed10_le, 10, 0, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, packed12_le, 12, 0, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, plain16_be, 16, 0, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, filled10A_be_file, 10, 1, true, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, plain16_be_file, 16, 0, true, true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
