// Imports of different files at the same time, as host threads may ask for
// them: each call has its own stream, reader and buffer, and all share the
// global pool with the reader's own row tasks. The simulated Premiere serves
// one thread, so these tests give the plug-in a small thread-safe host of
// their own: accounted memory, the basic suite and frames. Row copies are
// tasks on that pool too.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "hosts/common/host_memory.h"
#include "hosts/common/plugin_library.h"
#include "hosts/common/suite_registry.h"
#include "sdk/premiere/app_info_suite.h"
#include "sdk/premiere/importer_entry.h"
#include "sdk/premiere/importer_results.h"
#include "sdk/premiere/import_file_access.h"
#include "sdk/premiere/import_file_info.h"
#include "sdk/premiere/import_info_record.h"
#include "sdk/premiere/import_source_video.h"
#include "sdk/premiere/ppix_creator_suite.h"
#include "sdk/premiere/ppix_suite.h"
#include "tests/premiere/expected_pixels.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

namespace {

namespace fixture = kestrix::test::fixture;
using fixture::Layout;
using kestrix::host::HostMemory;

// Label under which HostMemory books what the plug-in allocates. Frame pixels are booked under
// "host" instead, so a block left at the end can be told apart by its owner.
constexpr char kOwner[] = "plug-in";

// ---- the host ----

HostMemory* memory = nullptr;
// The callbacks below are plain function pointers with no context argument, so they reach the host
// through these two globals. SetUp points them at the fixture's members before the plug-in is
// first called, and TearDown clears them after its last call.
kestrix::host::SuiteRegistry* registry = nullptr;

// The object behind a PPixHand in this host: createFrame gives out its address cast to the handle
// type, and frameOf casts it back.
struct HostFrame {
    PrPixelFormat format;
    int32_t width;
    int32_t height;
    // Includes 16 bytes of padding, so a row has to be found through this value and not through
    // width times pixel size.
    int32_t rowBytes;
    char* pixels;  // bottom-up rows
};
// Guards the set, which import threads change concurrently. A frame's own fields need no lock:
// they are filled in before the handle is given out and not changed afterwards.
std::mutex framesMutex;
std::set<HostFrame*> liveFrames;

PrMemoryPtr newPtr(csSDK_uint32 size) { return static_cast<PrMemoryPtr>(memory->newPointer(size, kOwner)); }
void disposePtr(PrMemoryPtr p) { memory->disposePointer(p); }
PrMemoryHandle newHandle(csSDK_uint32 size) { return memory->newHandle(size, kOwner); }
void disposeHandle(PrMemoryHandle h) { memory->disposeHandle(h); }
void lockHandle(PrMemoryHandle h) { memory->lockHandle(h); }
void unlockHandle(PrMemoryHandle h) { memory->unlockHandle(h); }
// A handle that HostMemory does not find has size 0.
csSDK_uint32 handleSize(PrMemoryHandle h) {
    const auto info = memory->findHandle(h);
    return info ? csSDK_uint32(info->size) : 0;
}
// Filled by position, so the functions must stay in the order of the record's fields. The same
// holds for the suite tables below.
PlugMemoryFuncs memoryFuncs{newPtr, disposePtr, newHandle, disposeHandle, lockHandle, unlockHandle, handleSize};

SPBasicSuite* basicSuite() { return const_cast<SPBasicSuite*>(registry->basicSuite()); }
PlugUtilFuncs utilFuncs{basicSuite};

// Whatever selector is asked for, the answer is Premiere Pro's code, written as one 32-bit value.
prSuiteError appInfo(PrAppInfoSelector, void* out) {
    *static_cast<csSDK_uint32*>(out) = kAppPremierePro;
    return suiteError_NoError;
}
PrSDKAppInfoSuite appInfoSuite{appInfo};

// Builds a frame from the size of the bounds alone. Their origin is dropped, and bounds() later
// reports the frame from 0,0.
prSuiteError createFrame(PPixHand* out, PrPPixBufferAccess, PrPixelFormat format, const prRect* bounds) {
    const int32_t width = bounds->right - bounds->left, height = bounds->bottom - bounds->top;
    // A frame 61 wide takes 61 * 8 + 16 = 504 bytes a row at 16 bits and 61 * 4 + 16 = 260 at 8.
    const int32_t rowBytes = width * (format == PrPixelFormat_BGRA_4444_16u ? 8 : 4) + 16;
    auto* frame = new HostFrame{format, width, height, rowBytes,
                                static_cast<char*>(memory->newPointer(size_t(rowBytes) * size_t(height), "host"))};
    // Taken after the allocation, because until the handle is returned no other thread knows the
    // frame. The lock covers the set, not the work of making the frame.
    std::lock_guard<std::mutex> lock(framesMutex);
    liveFrames.insert(frame);
    *out = reinterpret_cast<PPixHand>(frame);
    return suiteError_NoError;
}
PrSDKPPixCreatorSuite creatorSuite{createFrame};

// A null handle gives a null pointer, which importRepeatedly uses to see whether a frame was
// delivered.
HostFrame* frameOf(PPixHand h) { return reinterpret_cast<HostFrame*>(h); }
prSuiteError disposeFrame(PPixHand h) {
    std::lock_guard<std::mutex> lock(framesMutex);
    // The set is searched by address before the frame is touched, so a null handle or a second
    // disposal gets an error and no freed memory is read.
    if (!liveFrames.erase(frameOf(h))) return suiteError_InvalidParms;
    // Pixels go first, since their address is stored in the frame deleted next.
    memory->disposePointer(frameOf(h)->pixels);
    delete frameOf(h);
    return suiteError_NoError;
}
prSuiteError pixels(PPixHand h, PrPPixBufferAccess, char** out) {
    *out = frameOf(h)->pixels;
    return suiteError_NoError;
}
prSuiteError bounds(PPixHand h, prRect* out) {
    *out = prRect{0, 0, frameOf(h)->width, frameOf(h)->height};
    return suiteError_NoError;
}
prSuiteError rowBytes(PPixHand h, csSDK_int32* out) {
    *out = frameOf(h)->rowBytes;
    return suiteError_NoError;
}
prSuiteError aspect(PPixHand, csSDK_uint32* n, csSDK_uint32* d) {
    *n = *d = 1;
    return suiteError_NoError;
}
prSuiteError format(PPixHand h, PrPixelFormat* out) {
    *out = frameOf(h)->format;
    return suiteError_NoError;
}
PrSDKPPixSuite ppixSuite{disposeFrame, pixels, bounds, rowBytes, aspect, format};

// ---- one file, imported again and again ----

struct Job {
    Layout layout;
    PrPixelFormat format;
    std::string path;
    std::vector<uint64_t> samples;
};

// Takes the file through open, info, source video and close in each round and checks every pixel
// in between. The result is empty on success, otherwise the failure and its round; as text it can
// be carried from a worker thread to the thread that asserts.
std::string importRepeatedly(xImportEntryProc entry, imStdParms* stdParms, const Job& job, int rounds) {
    // Each char becomes one UTF-16 unit, which suits ASCII paths. The string is kept outside the
    // loop because filepath points into it.
    const std::u16string path(job.path.begin(), job.path.end());
    const bool sixteen = job.format == PrPixelFormat_BGRA_4444_16u;
    for (int round = 0; round < rounds; ++round) {
        imFileOpenRec8 open{};
        open.fileinfo.filepath = path.c_str();
        imFileRef ref = kPrClosedFileRef;
        // Nothing has been opened when this fails, so the function returns without imCloseFile.
        // Later failures are only noted, and the round still runs on to the close.
        if (entry(imOpenFile8, stdParms, &ref, &open) != imNoErr) return "imOpenFile8 failed";
        imFileAccessRec8 access = open.fileinfo;
        imFileInfoRec8 info{};
        info.privatedata = open.privatedata;
        std::string failure;
        if (entry(imGetInfo8, stdParms, &access, &info) != imNoErr) failure = "imGetInfo8 failed";
        const imFrameFormat wanted{int32_t(job.layout.width), int32_t(job.layout.height), job.format};
        imSourceVideoRec video{};
        // The private data travels from the open record to info, from there to this record and at
        // last to imCloseFile. It is read from info after imGetInfo8, so a value changed by that
        // call is the one passed on.
        video.privatedata = info.privatedata;
        video.inFrameFormats = &wanted;
        video.inNumFrameFormats = 1;
        // Skipped after an earlier failure. outFrame then keeps its zero from the initialisation,
        // and the pixel check is skipped as well.
        if (failure.empty() && entry(imGetSourceVideo, stdParms, ref, &video) != imNoErr) failure = "imGetSourceVideo failed";
        if (HostFrame* frame = frameOf(video.outFrame)) {
            for (uint32_t y = 0; y < job.layout.height && failure.empty(); ++y) {
                // Picture row 0 is the last row in memory: with 1100 rows of 504 bytes it starts
                // at 1099 * 504 = 553896. The 64-bit factor keeps the product from being computed
                // in 32 bits.
                const char* row = frame->pixels + int64_t(frame->height - 1 - int32_t(y)) * frame->rowBytes;
                for (uint32_t x = 0; x < job.layout.width && failure.empty(); ++x) {
                    const auto want = kestrix::test::premiere::expectedPixel(job.layout, job.samples,
                                                                            size_t(y) * job.layout.width + x, sixteen);
                    for (int c = 0; c < 4; ++c) {
                        uint16_t got;
                        // Copied bytewise because a char row promises no alignment for uint16_t.
                        // In the 8-bit case the cast to unsigned char keeps values above 127 from
                        // turning negative.
                        if (sixteen) std::memcpy(&got, row + 8 * x + 2 * c, 2);
                        else got = static_cast<unsigned char>(row[4 * x + c]);
                        // The row and column loops stop once a failure is set, so the text names
                        // the first pixel that differs.
                        if (got != want[c]) failure = "pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
                    }
                }
            }
            // Disposed of on a mismatch too; otherwise TearDown would find the frame in liveFrames
            // and report a second, misleading failure.
            disposeFrame(video.outFrame);
        }
        entry(imCloseFile, stdParms, &ref, &info.privatedata);
        if (!failure.empty()) return failure + " in round " + std::to_string(round);
    }
    return {};
}

// The small host, the plug-in loaded and its importer started with a pool of
// at least four workers.
class PremiereThreads : public ::testing::Test {
protected:
    // Globals and suites are in place before imInit, since the plug-in may call back into the host
    // from its first selector on.
    void SetUp() override {
        memory = &hostMemory;
        registry = &suites;
        suites.add(kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion, &appInfoSuite);
        suites.add(kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion, &creatorSuite);
        suites.add(kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, &ppixSuite);
        entry = plugin.entryPoint<xImportEntryProc>(kPrImporterEntryName);
        ASSERT_NE(entry, nullptr);
        imImportInfoRec init{};
        ASSERT_EQ(imNoErr, entry(imInit, &stdParms, &init, nullptr));
        auto& pool = IlmThread::ThreadPool::globalThreadPool();
        // Raises a small pool and leaves a larger one alone: 2 becomes 4, 8 stays 8. It comes
        // after imInit, so the size the plug-in has left is the one judged.
        if (pool.numThreads() < 4) pool.setNumThreads(4);
    }

    void TearDown() override {
        // The entry is null when SetUp could not find it, and then there is nothing to shut down.
        if (entry) {
            EXPECT_EQ(imNoErr, entry(imShutdown, &stdParms, nullptr, nullptr));
            // The plug-in has to stop the workers of the shared pool at shutdown, including those
            // added by SetUp or by a test.
            EXPECT_EQ(IlmThread::ThreadPool::globalThreadPool().numThreads(), 0);
        }
        // Leaks are counted after imShutdown, so what the plug-in frees only then is not held
        // against it.
        EXPECT_TRUE(liveFrames.empty());
        EXPECT_TRUE(suites.allReleased());
        EXPECT_TRUE(hostMemory.outstanding().empty()) << hostMemory.outstanding().size() << " blocks left";
        registry = nullptr;
        memory = nullptr;
    }

    // Each job imported `rounds` times on a thread of its own, all at once.
    void importAtOnce(const std::vector<Job>& jobs, int rounds) {
        // Sized before the first thread starts: each thread writes its own element, the vector
        // never reallocates, and no lock is needed. The elements are read after all threads are
        // joined.
        std::vector<std::string> failures(jobs.size());
        std::vector<std::thread> threads;
        for (size_t i = 0; i < jobs.size(); ++i)
            threads.emplace_back([&, i] { failures[i] = importRepeatedly(entry, &stdParms, jobs[i], rounds); });
        for (std::thread& t : threads) t.join();
        for (size_t i = 0; i < jobs.size(); ++i) EXPECT_EQ(failures[i], "") << "import " << i;
    }

    // Order matters here. The registry is built on hostMemory, and stdParms points at
    // pluginSuites. Destruction runs backwards, so the library goes before the registry and memory
    // its code may point to.
    HostMemory hostMemory;
    kestrix::host::SuiteRegistry suites{hostMemory};
    imPluginSuites pluginSuites{kPrPluginInterfaceVersion, &memoryFuncs, &utilFuncs};
    imStdParms stdParms{kPrImporterInterfaceVersion, &pluginSuites};
    kestrix::test::TempDir dir;
    kestrix::host::PluginLibrary plugin{KESTRIX_PREMIERE_PLUGIN};
    xImportEntryProc entry = nullptr;
};

TEST_F(PremiereThreads, ImportsOfDifferentFilesAtOnce) {
    std::vector<Job> jobs;
    const struct {
        uint8_t descriptor, bitDepth;
        uint16_t packing;
        bool bigEndian;
        PrPixelFormat format;
    } kinds[] = {
        {50, 10, 1, true, PrPixelFormat_BGRA_4444_16u}, {51, 12, 0, false, PrPixelFormat_BGRA_4444_16u},
        {50, 16, 0, true, PrPixelFormat_BGRA_4444_16u}, {52, 8, 0, false, PrPixelFormat_BGRA_4444_8u},
        {6, 10, 2, false, PrPixelFormat_BGRA_4444_8u},  {51, 16, 0, false, PrPixelFormat_BGRA_4444_8u},
    };
    for (size_t i = 0; i < std::size(kinds); ++i) {
        Job job;
        // Sizes run from 61 x 1100 to 66 x 1165, and each file has its own seed below. An import
        // that picked up another one's stream or buffer would show as wrong pixels.
        job.layout = fixture::sized(61 + uint32_t(i), 1100 + 13 * uint32_t(i), kinds[i].bigEndian);  // two bands each
        job.layout.descriptor = kinds[i].descriptor;
        job.layout.bitDepth = kinds[i].bitDepth;
        job.layout.packing = kinds[i].packing;
        job.format = kinds[i].format;
        job.samples = fixture::randomSamples(job.layout, uint32_t(i) + 1);
        job.path = dir.file("file" + std::to_string(i) + ".dpx");
        kestrix::test::writeFile(job.path, fixture::file(job.layout, job.samples));
        jobs.push_back(std::move(job));
    }
    // Six threads of four rounds, 24 imports in total.
    importAtOnce(jobs, 4);
}

// Several imports of one file at once, into 8-bit and 16-bit frames: every
// call opens the file for itself, and the row copies of all of them share
// the pool.
TEST_F(PremiereThreads, ImportsOfOneFileAtOnce) {
    Job job;
    job.layout = fixture::sized(97, 203, true);
    job.layout.descriptor = 51;
    job.layout.bitDepth = 10;
    job.layout.packing = 1;
    job.samples = fixture::randomSamples(job.layout, 17);
    job.path = dir.file("shared.dpx");
    kestrix::test::writeFile(job.path, fixture::file(job.layout, job.samples));
    std::vector<Job> jobs;
    for (int i = 0; i < 6; ++i) {
        // The copies share path and samples and differ in frame format: three at 16 bits, three at
        // 8.
        jobs.push_back(job);
        jobs.back().format = i % 2 == 0 ? PrPixelFormat_BGRA_4444_16u : PrPixelFormat_BGRA_4444_8u;
    }
    importAtOnce(jobs, 3);
}

// One row copy per frame row: with fewer rows than workers, as many and
// more, and about one and two bands of decoded rows, at 1, 2 and 16
// workers, every row of the frame is delivered.
TEST_F(PremiereThreads, RowCopiesAroundTheWorkerCount) {
    for (int threads : {1, 2, 16}) {
        // Resized between imports, while no import of this test is running. The sizes 1 and 2
        // replace the four workers of SetUp.
        IlmThread::ThreadPool::globalThreadPool().setNumThreads(threads);
        for (uint32_t rows : {1u, 2u, 3u, 15u, 16u, 17u, 1023u, 1024u, 1025u, 2049u}) {
            for (PrPixelFormat format : {PrPixelFormat_BGRA_4444_8u, PrPixelFormat_BGRA_4444_16u}) {
                SCOPED_TRACE(::testing::Message() << threads << " threads, " << rows << " rows, format " << format);
                Job job;
                job.layout = fixture::sized(rows > 100 ? 3 : 19, rows);  // tall ones narrow
                job.layout.descriptor = 51;
                job.layout.bitDepth = 12;
                job.layout.packing = 1;
                job.format = format;
                job.samples = fixture::randomSamples(job.layout, rows);
                // The same file is written anew for each case, which works because the previous
                // import has closed it by then.
                job.path = dir.file("rows.dpx");
                kestrix::test::writeFile(job.path, fixture::file(job.layout, job.samples));
                // Runs on the test's own thread, so the row copies are the only work the pool has.
                EXPECT_EQ(importRepeatedly(entry, &stdParms, job, 1), "");
            }
        }
    }
}

}  // namespace
