// Kestrix.aex drawing on many threads at once: each draw decodes on the
// processor-sized pool and converts on the host's iteration threads, and
// several draws of different files run side by side; rows are converted on
// any number of iteration threads.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <string>
#include <vector>

#include "dpx/reader.h"
#include "dpx/stream.h"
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

// The samples of element 0 of a written file, as UInt16; empty when unreadable.
std::vector<uint16_t> readSamples(const std::string& path) {
    InStream in;
    if (!in.open(path.c_str())) return {};
    dpx::Reader reader;
    reader.attachStream(&in);
    if (!reader.loadHeader()) return {};
    std::vector<uint16_t> out(size_t(reader.header.imageWidth()) * reader.header.imageHeight() *
                              size_t(reader.header.componentCount(0)));
    if (!reader.decodeImage(out.data(), dpx::SampleType::UInt16, reader.header.elements[0].descriptor)) return {};
    return out;
}

// The iterate suite hands rows to 1, 2 and 8 host threads: with fewer rows
// than threads, as many, and more, every draw gives the file's frame and
// every export writes the world's samples, at each world depth.
TEST(AeThreads, IterationThreadsAroundTheRowCountConvertEveryRow) {
    kestrix::test::TempDir dir;
    ae::AfterEffectsHost host(kPlugin);
    const std::string out = dir.file("out.dpx");
    uint32_t seed = 1;
    for (const int threads : {1, 2, 8}) {
        host.setIterateThreads(threads);
        for (const uint32_t rows : {1u, 2u, 7u, 8u, 9u}) {
            for (const ae::WorldDepth depth : {ae::WorldDepth::Bits8, ae::WorldDepth::Bits16, ae::WorldDepth::Float32}) {
                SCOPED_TRACE(::testing::Message() << threads << " threads, " << rows << " rows, "
                                                  << ae::worldDepthName(depth));
                Layout l = fixture::sized(13, rows, true);
                l.descriptor = 51;
                l.bitDepth = 10;
                l.packing = 1;
                const std::string path = dir.file("in.dpx");
                const auto samples = writeDpx(path, l, seed++);
                ae::ImportOptions options;
                options.draw.depth = depth;
                const ae::ImportReport drawn = host.importFile(path, options);
                ASSERT_TRUE(drawn.ok()) << joined(drawn.problems);
                EXPECT_EQ(firstDifference(drawn.frame, expectedFrame(l, samples, depth)), -1);

                if (depth == ae::WorldDepth::Float32) continue;  // outputs are 8 or 16-bit worlds
                const bool deep = depth == ae::WorldDepth::Bits16;
                ae::ExportOptions write;
                write.output.pathPattern = out;
                write.output.depth = deep ? AEIO_Depth_64 : AEIO_Depth_32;
                write.output.earlierOptions = optionsRecord(12, 1, 1);
                const ae::WorldImage frame = randomFrame(13, int32_t(rows), depth, seed++);
                write.frames = {frame};
                const ae::ExportReport written = host.exportFrames(write);
                ASSERT_TRUE(written.ok()) << joined(written.problems);
                std::vector<uint32_t> want = storedSamples(frame, 4, 12);
                for (uint32_t& v : want) v = fixture::widen16(12, v);
                const std::vector<uint16_t> got = readSamples(out);
                EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.end()), want);
            }
        }
    }
    const ae::ShutdownReport end = host.shutdown();
    EXPECT_TRUE(end.clean()) << joined(end.problems);
}

}  // namespace
