// Kestrix.aex in the simulated After Effects on 4096 x 3112 frames: a 10-bit
// filled A big-endian RGB file drawn into a 16-bit world of its size, and a
// 16-bit RGB world written as 10-bit filled A big-endian. The plug-in sizes the
// pool to the processor count; the host iterates on as many threads. The time
// of an iteration is the module's own call (AEIO_DrawSparseFrame or
// AEIO_OutputFrame), as the host measures it: the host's own copies of the
// world before and after are left out.
//
//   kestrix_aftereffects_bench [--draw-file F.dpx] [--out-dir DIR] [benchmark flags]
//
// --draw-file draws that file instead of one written here; --out-dir is where
// the output frame goes (default $TMPDIR, else /tmp).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frames.h"
#include "hosts/aftereffects/aftereffects_host.h"

namespace {

namespace ae = kestrix::host::aftereffects;

std::string gDrawFile;
std::string gOutDir;

int processors() { return static_cast<int>(std::thread::hardware_concurrency()); }

ae::LoadOptions loadOptions() {
    ae::LoadOptions options;
    options.iterateThreads = processors();
    return options;
}

// The module's time in the call the host made last.
double lastCallSeconds(const ae::AfterEffectsHost& host) { return host.calls().back().seconds; }

void drawFrame(benchmark::State& state) {
    const std::string path = gDrawFile.empty() ? kestrix::bench::framePath(kestrix::bench::FrameLayout::Filled10ABig)
                                               : gDrawFile;
    ae::AfterEffectsHost host(KESTRIX_AEX_PATH, loadOptions());
    ae::InSpec& in = host.newInSpec(path);
    if (host.initInSpecFromFile(in, path) != A_Err_NONE) {
        state.SkipWithError("the file was not taken as footage");
        return;
    }
    ae::DrawRequest request;
    request.depth = ae::WorldDepth::Bits16;
    ae::WorldImage frame;
    for (auto _ : state) {
        if (host.drawSparseFrame(in, request, frame) != A_Err_NONE) {
            state.SkipWithError("the draw failed");
            break;
        }
        state.SetIterationTime(lastCallSeconds(host));
    }
    host.disposeInSpec(in);
    if (!host.shutdown().clean()) state.SkipWithError("the host found something left behind");
    state.counters["threads"] = processors();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A 16-bit world of smooth ramps with some noise, full alpha.
ae::WorldImage world16() {
    ae::WorldImage image(int32_t(kestrix::bench::kFrameWidth), int32_t(kestrix::bench::kFrameHeight),
                         ae::WorldDepth::Bits16);
    uint32_t noise = 1;
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            image.at(x, y, ae::kAlpha) = 32768;
            image.at(x, y, ae::kRed) = float((uint32_t(x) * 8 + (noise >> 28)) % 32769);
            image.at(x, y, ae::kGreen) = float((uint32_t(y) * 10 + (noise >> 24)) % 32769);
            image.at(x, y, ae::kBlue) = float((uint32_t(x + y) * 4) % 32769);
        }
    return image;
}

void exportFrame(benchmark::State& state) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = !gOutDir.empty() ? gOutDir : tmp && *tmp ? tmp : "/tmp";
    const std::string path = dir + "/kestrix-bench-aftereffects-" + std::to_string(::getpid()) + ".dpx";
    const ae::WorldImage frame = world16();
    ae::AfterEffectsHost host(KESTRIX_AEX_PATH, loadOptions());
    ae::OutSpec& out = host.newOutSpec(path);
    out.depth = AEIO_Depth_48;
    std::vector<uint8_t> options(64, 0);
    options[0] = 1;   // a record
    options[1] = 10;  // bits
    options[2] = 1;   // filled method A
    options[3] = 1;   // big-endian
    host.attachOptions(out, options);
    if (host.initOutputSpec(out) != A_Err_NONE) {
        state.SkipWithError("the output was not set up");
        return;
    }
    for (auto _ : state) {
        if (host.outputFrame(out, frame) != A_Err_NONE) {
            state.SkipWithError("the frame was not written");
            break;
        }
        state.SetIterationTime(lastCallSeconds(host));
    }
    host.disposeOutputOptions(out);
    std::remove(path.c_str());
    if (!host.shutdown().clean()) state.SkipWithError("the host found something left behind");
    state.counters["threads"] = processors();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(drawFrame)->Name("draw/10bit_filledA_be_to_16bit_world")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(exportFrame)->Name("export/16bit_world_to_10bit_filledA_be")->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Our own flags first; the rest are Google Benchmark's.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--draw-file") == 0 && i + 1 < argc) gDrawFile = argv[++i];
        else if (std::strcmp(argv[i], "--out-dir") == 0 && i + 1 < argc) gOutDir = argv[++i];
        else if (std::strcmp(argv[i], "--keep-memory") == 0) {
            mallopt(M_MMAP_THRESHOLD, 1 << 30);
            mallopt(M_TRIM_THRESHOLD, 1 << 30);
        }
        else rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
