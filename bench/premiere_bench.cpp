// Kestrix.prm in the simulated Premiere Pro on 4096 x 3112 frames:
//  - importFrame: imGetSourceVideo of a 10-bit filled A big-endian RGB file in
//    'Bgra', the pool at the processor count (imInit sizes it). The time is the
//    whole call; `host_frame_ms` is the part spent in the host's CreatePPix.
//  - hostDecodeBuffer: the host memory function the importer takes its decode
//    buffer from, alone (newPtr and disposePtr of the frame's 76 MB).
//  - exportFrame: exSelExport of a rendered 16-bit frame as 10-bit filled A
//    big-endian RGB into a file. The host's rendering (inside the call) is left
//    out of the time and shown as `render_ms`; `host_buffer_ms` is the part
//    spent in the Memory Manager Suite's NewPtr.
// Files go to $TMPDIR (default /tmp); KESTRIX_PREMIERE_IMPORT names another
// file for importFrame (bench/compare.sh gives it the frame ffmpeg decodes).
#include <benchmark/benchmark.h>

#include <IlmThreadPool.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frames.h"
#include "hosts/premiere/premiere_host.h"
#include "sdk/premiere/importer_entry.h"
#include "sdk/premiere/memory_manager_suite.h"
#include "sdk/premiere/ppix_creator_suite.h"
#include "sdk/premiere/ppix_suite.h"
#include "sdk/premiere/sequence_render_suite.h"

namespace {

namespace pr = kestrix::host::premiere;
using Clock = std::chrono::steady_clock;

// Uses the steady clock, so a change of the system time during a run cannot make a span negative.
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// An empty TMPDIR counts as unset, since joining it would put the file in the root folder.
std::string tempPath(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
}

// A host suite registered anew as a copy whose one function is timed. The
// plug-in acquires the copy; `original` is the host's own.
template <typename Suite>
struct Timed {
    // These are static because the suite's functions are plain pointers with no context argument,
    // so a timed replacement can reach its state only through the type. Each suite type has one
    // set, shared by every run in the process.
    static const Suite* original;
    static Suite copy;
    static double seconds;

    // Takes the host's suite and fills `copy`, but publishes nothing yet: the caller replaces one
    // function in `copy` and then calls add(). The acquire is released at once while `original` is
    // still used later, so the host's table must outlive the timed calls. Returns false, with the
    // statics unchanged, if the host lacks the suite.
    static bool install(pr::PremiereHost& host, const char* name, int32_t version) {
        const void* suite = nullptr;
        if (host.suites().acquire(name, version, &suite) != 0) return false;
        host.suites().release(name, version);
        original = static_cast<const Suite*>(suite);
        // Copying the whole table keeps the functions that are not timed pointing at the host's
        // own.
        copy = *original;
        return true;
    }
    // Call this after install() and after the function in `copy` has been replaced.
    static void add(pr::PremiereHost& host, const char* name, int32_t version) { host.suites().add(name, version, &copy); }
};
template <typename Suite> const Suite* Timed<Suite>::original = nullptr;
template <typename Suite> Suite Timed<Suite>::copy{};
template <typename Suite> double Timed<Suite>::seconds = 0;

using TimedCreator = Timed<PrSDKPPixCreatorSuite>;
using TimedRender = Timed<PrSDKSequenceRenderSuite>;
using TimedMemory = Timed<PrSDKMemoryManagerSuite>;

// Forwards through `original`; calling through `copy` would land here again without end. Failed
// calls add to the time as well.
prSuiteError timedCreatePPix(PPixHand* frame, PrPPixBufferAccess access, PrPixelFormat format, const prRect* bounds) {
    const auto start = Clock::now();
    const prSuiteError result = TimedCreator::original->CreatePPix(frame, access, format, bounds);
    TimedCreator::seconds += secondsSince(start);
    return result;
}

// Adds up over calls, so a frame that takes several renders has their sum in `seconds` until
// exportFrame resets it.
prSuiteError timedRender(csSDK_uint32 renderer, PrTime time, const SequenceRender_ParamsRec* params,
                         PrRenderCacheType flags, SequenceRender_GetFrameReturnRec* out) {
    const auto start = Clock::now();
    const prSuiteError result = TimedRender::original->RenderVideoFrame(renderer, time, params, flags, out);
    TimedRender::seconds += secondsSince(start);
    return result;
}

// Times the allocation alone; first writes to the memory happen after it returns and are not
// counted here.
PrMemoryPtr timedNewPtr(csSDK_uint32 bytes) {
    const auto start = Clock::now();
    const PrMemoryPtr p = TimedMemory::original->NewPtr(bytes);
    TimedMemory::seconds += secondsSince(start);
    return p;
}

// Turns a total in seconds into milliseconds per iteration: 0.5 s over 100 iterations gives 5. A
// run skipped before its first iteration has a count of 0 and yields 0 instead of a division by
// zero.
double perIteration(const benchmark::State& state, double seconds) {
    return state.iterations() ? seconds * 1e3 / double(state.iterations()) : 0.0;
}

void importFrame(benchmark::State& state) {
    const char* given = std::getenv("KESTRIX_PREMIERE_IMPORT");
    const std::string path = given && *given ? std::string(given)
                                             : kestrix::bench::framePath(kestrix::bench::FrameLayout::Filled10ABig);
    pr::PremiereHost host(KESTRIX_PREMIERE_PLUGIN);
    // The timed suite is put in place before initImporter, so a plug-in that acquires its suites
    // during start-up already gets the copy.
    if (!TimedCreator::install(host, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion)) {
        state.SkipWithError("no PPix Creator Suite");
        return;
    }
    TimedCreator::copy.CreatePPix = timedCreatePPix;
    TimedCreator::add(host, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion);
    pr::FileId id = 0;
    imFileInfoRec8 info{};
    // The order matters: openFile supplies the id that getInfo needs, and || stops at the first
    // step that fails.
    if (host.initImporter() != 0 || host.openFile(path, &id) != 0 || host.getInfo(id, &info) != 0) {
        state.SkipWithError("the importer does not open the frame");
        return;
    }
    const void* suite = nullptr;
    if (host.suites().acquire(kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, &suite) != 0) {
        state.SkipWithError("no PPix Suite");
        return;
    }
    const auto* ppix = static_cast<const PrSDKPPixSuite*>(suite);
    // Asks for the frame at its own size, taken from getInfo, so a file named by the environment
    // may have other dimensions than the default frame.
    const imFrameFormat format{info.vidInfo.imageWidth, info.vidInfo.imageHeight, PrPixelFormat_BGRA_4444_16u};
    // Drops what opening the file may have added, and the total left by an earlier run, as the
    // library may call this function several times to settle the iteration count.
    TimedCreator::seconds = 0;
    for (auto _ : state) {
        // A fresh zeroed record each time leaves outFrame null before the call, so a leftover
        // frame cannot pass for a new one.
        imSourceVideoRec record{};
        record.privatedata = host.privateData(id);
        record.inFrameFormats = &format;
        record.inNumFrameFormats = 1;
        const prMALError result = host.callImporter(imGetSourceVideo, host.fileRef(id), &record);
        // A zero result without a frame is a failure too; the loop ends but the clean-up below
        // still runs.
        if (result != 0 || !record.outFrame) {
            state.SkipWithError("imGetSourceVideo failed");
            break;
        }
        // Disposing inside the loop keeps frames from piling up, and the pause keeps its cost out
        // of the reported time.
        state.PauseTiming();
        ppix->Dispose(record.outFrame);  // the host's, after the call
        state.ResumeTiming();
    }
    host.suites().release(kPrSDKPPixSuite, kPrSDKPPixSuiteVersion);
    host.quietFile(id);
    host.closeFile(id);
    state.counters["host_frame_ms"] = perIteration(state, TimedCreator::seconds);
    state.counters["threads"] = IlmThread::ThreadPool::globalThreadPool().numThreads();
}

void hostDecodeBuffer(benchmark::State& state) {
    kestrix::host::HostMemory memory;
    // 4096 x 3112 pixels, 3 components of 2 bytes each: 76,480,512 bytes.
    const size_t bytes = size_t(kestrix::bench::kFrameWidth) * kestrix::bench::kFrameHeight * 3 * 2;
    for (auto _ : state) {
        void* p = memory.newPointer(bytes, "plug-in");
        // Keeps the compiler from treating the unused pointer as removable work.
        benchmark::DoNotOptimize(p);
        memory.disposePointer(p);
    }
}

// Builds the same 16-bit RGB picture on every run, so that timings of different runs compare like
// with like.
kestrix::png::Image exportPicture() {
    kestrix::png::Image p;
    p.reset(kestrix::bench::kFrameWidth, kestrix::bench::kFrameHeight, 3, 16);
    // The low 16 bits of the first product repeat every 65536 samples; the second term shifts the
    // values every 4096 samples to break that up. Sample 1 is 40503, sample 2 wraps to 15470, and
    // sample 4096 is 28672 + 977 = 29649.
    for (size_t i = 0; i < p.sampleCount(); ++i) p.setSample(i, uint16_t((i * 40503u + (i >> 12) * 977u) & 0xFFFF));
    return p;
}

void exportFrame(benchmark::State& state) {
    pr::PremiereHost host(KESTRIX_PREMIERE_PLUGIN);
    // Both suites are captured before either copy is published, so a missing one leaves the host's
    // registrations as they were.
    if (!TimedRender::install(host, kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion) ||
        !TimedMemory::install(host, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion)) {
        state.SkipWithError("no Sequence Render Suite or Memory Manager Suite");
        return;
    }
    TimedRender::copy.RenderVideoFrame = timedRender;
    TimedRender::add(host, kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion);
    TimedMemory::copy.NewPtr = timedNewPtr;
    TimedMemory::add(host, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion);

    pr::SourceInfo source;
    source.width = int32_t(kestrix::bench::kFrameWidth);
    source.height = int32_t(kestrix::bench::kFrameHeight);
    host.setSource(source);
    host.setPictures({exportPicture()});
    // Default parameters are generated before single ones are set, and && stops at the first step
    // that fails. Packing 1 is filled method A.
    const bool ready = host.startupExporter() == 0 && host.beginInstance() == 0 && host.generateDefaultParams() == 0 &&
                       host.postProcessParams() == 0 && host.setParam("DPXBitDepth", pr::paramInt(10)) &&
                       host.setParam("DPXPacking", pr::paramInt(1)) && host.setParam("DPXBigEndian", pr::paramBool(true));
    if (!ready) {
        state.SkipWithError("the exporter's settings cannot be made");
        return;
    }
    const std::string path = tempPath("kestrix-bench-premiere-export.dpx");
    // Keeps the sum over all iterations, because the suite's own total is reset for each one.
    double rendering = 0;
    TimedMemory::seconds = 0;
    for (auto _ : state) {
        // Reset per iteration, so the subtraction below removes only this export's rendering.
        TimedRender::seconds = 0;
        const auto start = Clock::now();
        const prMALError result = host.exportFrame(0, path);
        const double total = secondsSince(start);
        if (result != 0) {
            state.SkipWithError("exSelExport failed");
            break;
        }
        // A call of 50 ms with 20 ms of rendering is reported as 30 ms. The time in NewPtr stays
        // included.
        state.SetIterationTime(total - TimedRender::seconds);
        rendering += TimedRender::seconds;
    }
    // Reached after a failed export as well, so the instance is ended and the file removed either
    // way.
    host.endInstance();
    std::remove(path.c_str());
    state.counters["render_ms"] = perIteration(state, rendering);
    state.counters["host_buffer_ms"] = perIteration(state, TimedMemory::seconds);
}

}  // namespace

// Wall time is used because work done on pool threads does not show in the calling thread's
// processor time.
BENCHMARK(importFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(hostDecodeBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
// Manual time makes the library use the values given to SetIterationTime; without it the rendering
// would be counted.
BENCHMARK(exportFrame)->Unit(benchmark::kMillisecond)->UseManualTime();

BENCHMARK_MAIN();
