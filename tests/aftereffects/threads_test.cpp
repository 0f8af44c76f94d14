// Kestrix.aex drawing on many threads at once: each draw decodes on the
// processor-sized pool and converts on the host's iteration threads, and
// several draws of different files run side by side.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include "tests/aftereffects/plugin_support.h"
#include "tests/support/testing.h"

namespace {

using namespace kestrix::test::aeplugin;
using fixture::Layout;

TEST(AeThreads, ConcurrentDrawsOfDifferentFilesEachGetTheirOwnFrame) {
    kestrix::test::TempDir dir;
    ae::LoadOptions load;
    load.iterateThreads = 4;
    ae::AfterEffectsHost host(kPlugin, load);
    ASSERT_GT(IlmThread::ThreadPool::globalThreadPool().numThreads(), 0);

    // Files of different sizes and layouts, on both decoding routes.
    std::vector<Layout> layouts;
    for (int i = 0; i < 6; ++i) {
        Layout l = fixture::sized(uint32_t(40 + 7 * i), uint32_t(30 + 5 * i), i % 2 == 1);
        l.descriptor = i % 3 == 0 ? 50 : i % 3 == 1 ? 51 : 6;
        l.bitDepth = uint8_t(i < 2 ? 16 : i < 4 ? 10 : 12);
        l.packing = uint16_t(i % 2);
        layouts.push_back(l);
    }
    std::vector<std::vector<uint64_t>> samples;
    std::vector<ae::InSpec*> specs;
    for (size_t i = 0; i < layouts.size(); ++i) {
        const std::string path = dir.file("clip" + std::to_string(i) + ".dpx");
        samples.push_back(writeDpx(path, layouts[i], uint32_t(i + 1)));
        ae::InSpec& in = host.newInSpec();
        ASSERT_EQ(host.initInSpecFromFile(in, path), 0);
        specs.push_back(&in);
    }
    for (const ae::WorldDepth depth : {ae::WorldDepth::Bits16, ae::WorldDepth::Bits8, ae::WorldDepth::Float32}) {
        SCOPED_TRACE(ae::worldDepthName(depth));
        ae::DrawRequest request;
        request.depth = depth;
        std::vector<ae::WorldImage> frames;
        const std::vector<A_Err> results = host.drawConcurrently(specs, request, frames);
        for (size_t i = 0; i < specs.size(); ++i) {
            EXPECT_EQ(results[i], 0) << i;
            EXPECT_EQ(firstDifference(frames[i], expectedFrame(layouts[i], samples[i], depth)), -1) << i;
        }
    }
    for (ae::InSpec* in : specs) host.disposeInSpec(*in);
    const ae::ShutdownReport end = host.shutdown();
    EXPECT_TRUE(end.clean()) << joined(end.problems);
    EXPECT_EQ(end.poolThreadsAfter, 0u);
}

}  // namespace
