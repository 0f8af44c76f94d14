// The three plug-ins loaded together in one process, each by a simulated host
// of its own: every plug-in gets its own host's suites, whichever host was
// made last, and the hosts work at once on one file, and write at once, with
// the results each gives alone.
//
// The stand-in counts open file handles for the whole process, so while
// other hosts have files open a host's per-call handle checks see theirs;
// those findings are left out while hosts run at once, and the count is
// checked once they are all done.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hosts/aftereffects/aftereffects_host.h"
#include "hosts/photoshop/photoshop_host.h"
#include "hosts/premiere/param_store.h"
#include "hosts/premiere/premiere_host.h"
#include "sdk/premiere/export_param_types.h"
#include "sdk/premiere/importer_results.h"
#include "sdk/win32/kestrix_faults.h"
#include "tests/aftereffects/plugin_support.h"
#include "tests/premiere/export_fixture.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

namespace {

namespace ae = kestrix::host::aftereffects;
namespace ps = kestrix::host::photoshop;
namespace pr = kestrix::host::premiere;
namespace fixture = kestrix::test::fixture;
using kestrix::test::aeplugin::joined;

const std::string kPhotoshopPlugin = KESTRIX_BINARY_DIR "/bin/Kestrix.8bi";

// A host's findings, less the handle counts other hosts' open files disturb.
std::vector<std::string> ownProblems(const std::vector<std::string>& problems) {
    std::vector<std::string> out;
    for (const std::string& p : problems)
        if (p.find("file handle") == std::string::npos) out.push_back(p);
    return out;
}

// Runs each job on a thread of its own, all at once.
void atOnce(const std::vector<std::function<void()>>& jobs) {
    std::vector<std::thread> threads;
    for (const auto& job : jobs) threads.emplace_back(job);
    for (std::thread& t : threads) t.join();
}

fixture::Layout tenBitRgba(uint32_t width, uint32_t height) {
    fixture::Layout l = fixture::sized(width, height, true);
    l.descriptor = 51;
    l.bitDepth = 10;
    l.packing = 1;
    return l;
}

struct Hosts {
    std::unique_ptr<ps::PhotoshopHost> photoshop;
    std::unique_ptr<ae::AfterEffectsHost> afterEffects;
    std::unique_ptr<pr::PremiereHost> premiere;

    void make(char which, const ae::LoadOptions& aeOptions = {}) {
        if (which == 'P') photoshop = std::make_unique<ps::PhotoshopHost>(kPhotoshopPlugin);
        if (which == 'A') afterEffects = std::make_unique<ae::AfterEffectsHost>(kestrix::test::aeplugin::kPlugin, aeOptions);
        if (which == 'R') premiere = std::make_unique<pr::PremiereHost>(KESTRIX_PREMIERE_PLUGIN);
    }
};

// Loaded together in either order, each plug-in works through its own host:
// no suite is asked of a host that lacks it, and each host counts its own.
TEST(HostsAtOnce, EachPlugInGetsItsOwnHostsSuites) {
    kestrix::test::TempDir dir;
    const fixture::Layout l = tenBitRgba(23, 17);
    const std::string path = dir.file("clip.dpx");
    const std::vector<uint64_t> samples = kestrix::test::aeplugin::writeDpx(path, l, 5);
    for (const char* order : {"PAR", "RAP", "ARP"}) {
        SCOPED_TRACE(order);
        Hosts hosts;
        for (const char* c = order; *c; ++c) hosts.make(*c);

        const ps::OpenReport opened = hosts.photoshop->open(path);
        EXPECT_TRUE(opened.opened) << joined(opened.problems);
        EXPECT_EQ(opened.document.width, 23);

        ae::ImportOptions drawOptions;
        drawOptions.draw.depth = ae::WorldDepth::Bits16;
        const ae::ImportReport drawn = hosts.afterEffects->importFile(path, drawOptions);
        EXPECT_TRUE(drawn.ok()) << joined(drawn.problems);
        EXPECT_EQ(kestrix::test::aeplugin::firstDifference(
                      drawn.frame, kestrix::test::aeplugin::expectedFrame(l, samples, ae::WorldDepth::Bits16)),
                  -1);

        const pr::ImportReport imported = hosts.premiere->importFile(path);
        EXPECT_TRUE(imported.imported) << joined(imported.problems);
        EXPECT_EQ(imported.frame.width, 23);

        EXPECT_TRUE(hosts.photoshop->suites().unknownRequests().empty())
            << joined(hosts.photoshop->suites().unknownRequests());
        EXPECT_TRUE(hosts.afterEffects->suites().unknownRequests().empty())
            << joined(hosts.afterEffects->suites().unknownRequests());
        EXPECT_TRUE(hosts.premiere->suites().unknownRequests().empty())
            << joined(hosts.premiere->suites().unknownRequests());
        bool aeUsedMemorySuite = false;
        for (const auto& use : hosts.afterEffects->suites().uses())
            aeUsedMemorySuite |= use.name == "AEGP Memory Suite" && use.acquired > 0;
        EXPECT_TRUE(aeUsedMemorySuite);
        for (const auto& use : hosts.premiere->suites().uses())
            EXPECT_EQ(use.name.rfind("AEGP", 0), std::string::npos) << use.name;
        const ae::ShutdownReport end = hosts.afterEffects->shutdown();
        EXPECT_TRUE(end.clean()) << joined(end.problems);
        const std::vector<std::string> left = hosts.premiere->endOfRunProblems();
        EXPECT_TRUE(left.empty()) << joined(left);
    }
}

// A Photoshop open, two After Effects draws at once and Premiere imports,
// all of one file and at the same time, each three times, the Premiere
// importer starting and stopping the pool each time: every one gives what
// it gives alone.
TEST(HostsAtOnce, OpenDrawsAndImportsOfOneFileAtOnce) {
    kestrix::test::TempDir dir;
    const fixture::Layout l = tenBitRgba(71, 53);
    const std::string path = dir.file("shared.dpx");
    const std::vector<uint64_t> samples = kestrix::test::aeplugin::writeDpx(path, l, 9);
    const int filesAtStart = KestrixFiles_OpenHandleCount();
    ae::LoadOptions aeOptions;
    aeOptions.iterateThreads = 4;
    Hosts hosts;
    for (char c : {'P', 'A', 'R'}) hosts.make(c, aeOptions);

    // Alone first.
    const ps::OpenReport photoshopAlone = hosts.photoshop->open(path);
    ASSERT_TRUE(photoshopAlone.opened) << joined(photoshopAlone.problems);
    const pr::ImportReport premiereAlone = hosts.premiere->importFile(path);
    ASSERT_TRUE(premiereAlone.imported) << joined(premiereAlone.problems);
    const ae::WorldImage aeWant = kestrix::test::aeplugin::expectedFrame(l, samples, ae::WorldDepth::Bits16);
    std::vector<ae::InSpec*> specs;
    for (int i = 0; i < 2; ++i) {
        ae::InSpec& in = hosts.afterEffects->newInSpec();
        ASSERT_EQ(hosts.afterEffects->initInSpecFromFile(in, path), 0);
        specs.push_back(&in);
    }

    constexpr int kRounds = 3;
    std::vector<std::string> photoshopFailures, premiereFailures, aeFailures;
    atOnce({
        [&] {
            for (int round = 0; round < kRounds; ++round) {
                const ps::OpenReport r = hosts.photoshop->open(path);
                for (const std::string& p : ownProblems(r.problems)) photoshopFailures.push_back(p);
                if (r.document.samples != photoshopAlone.document.samples)
                    photoshopFailures.push_back("document differs in round " + std::to_string(round));
            }
        },
        [&] {
            for (int round = 0; round < kRounds; ++round) {
                ae::DrawRequest request;
                request.depth = ae::WorldDepth::Bits16;
                std::vector<ae::WorldImage> frames;
                const std::vector<A_Err> results = hosts.afterEffects->drawConcurrently(specs, request, frames);
                for (size_t i = 0; i < specs.size(); ++i) {
                    if (results[i] != 0) aeFailures.push_back("draw " + std::to_string(i) + " failed");
                    else if (kestrix::test::aeplugin::firstDifference(frames[i], aeWant) != -1)
                        aeFailures.push_back("frame " + std::to_string(i) + " differs in round " + std::to_string(round));
                }
            }
        },
        [&] {
            for (int round = 0; round < kRounds; ++round) {
                const pr::ImportReport r = hosts.premiere->importFile(path);
                for (const std::string& p : ownProblems(r.problems)) premiereFailures.push_back(p);
                if (!r.hasFrame || r.frame.pixels != premiereAlone.frame.pixels)
                    premiereFailures.push_back("frame differs in round " + std::to_string(round));
                // Its shut-down empties the pool, the next import's start-up fills
                // it again, while the others decode on it.
                if (hosts.premiere->shutdownImporter() != imNoErr) premiereFailures.push_back("imShutdown failed");
            }
        },
    });
    EXPECT_TRUE(photoshopFailures.empty()) << joined(photoshopFailures);
    EXPECT_TRUE(aeFailures.empty()) << joined(aeFailures);
    EXPECT_TRUE(premiereFailures.empty()) << joined(premiereFailures);
    EXPECT_TRUE(ownProblems(hosts.afterEffects->problems()).empty()) << joined(hosts.afterEffects->problems());
    EXPECT_EQ(KestrixFiles_OpenHandleCount(), filesAtStart);

    for (ae::InSpec* in : specs) hosts.afterEffects->disposeInSpec(*in);
    const ae::ShutdownReport end = hosts.afterEffects->shutdown();
    EXPECT_TRUE(ownProblems(end.problems).empty()) << joined(end.problems);
    const std::vector<std::string> left = hosts.premiere->endOfRunProblems();
    EXPECT_TRUE(left.empty()) << joined(left);
}

// Both exporters write three frames each at the same time: every file holds
// what the same export writes alone.
TEST(HostsAtOnce, BothExportersWriteAtOnce) {
    namespace prx = kestrix::test::premiere;
    kestrix::test::TempDir dir;
    const int filesAtStart = KestrixFiles_OpenHandleCount();
    Hosts hosts;
    for (char c : {'A', 'R'}) hosts.make(c);

    const std::string png = dir.file("picture.png");
    std::string error;
    ASSERT_TRUE(kestrix::png::write(png, prx::picture(41, 29), &error)) << error;
    auto aeExport = [&](const std::string& pattern) {
        ae::ExportOptions options;
        options.output.pathPattern = pattern;
        options.output.depth = AEIO_Depth_64;
        for (uint32_t seed = 1; seed <= 3; ++seed)
            options.frames.push_back(kestrix::test::aeplugin::randomFrame(37, 31, ae::WorldDepth::Bits16, seed));
        return hosts.afterEffects->exportFrames(options);
    };
    auto premiereExport = [&](const std::string& pattern) {
        pr::ExportJob job;
        job.pictures = {png};
        job.settings = {{ADBEStillSequence, pr::paramBool(true)}, {ADBEVideoFPS, pr::paramTicks(prx::kT / 25)}};
        job.output = pattern;
        job.frameCount = 3;
        return hosts.premiere->exportFrames(job);
    };

    // The first round comes before any other export in the process, so both
    // write their first header dates at once.
    std::vector<ae::ExportReport> aeReports(2);
    std::vector<pr::ExportReport> premiereReports(2);
    auto exportAtOnce = [&](int round) {
        const std::string tag = std::to_string(round);
        atOnce({[&] { aeReports[size_t(round)] = aeExport(dir.file("ae_" + tag + "_#.dpx")); },
                [&] { premiereReports[size_t(round)] = premiereExport(dir.file("pr_" + tag + "_#.dpx")); }});
    };
    exportAtOnce(0);
    const ae::ExportReport aeAlone = aeExport(dir.file("ae_alone_#.dpx"));
    ASSERT_TRUE(aeAlone.ok()) << joined(aeAlone.problems);
    const pr::ExportReport premiereAlone = premiereExport(dir.file("pr_alone_#.dpx"));
    ASSERT_TRUE(premiereAlone.exported) << joined(premiereAlone.problems);
    ASSERT_EQ(aeAlone.files.size(), 3u);
    ASSERT_EQ(premiereAlone.files.size(), 3u);

    exportAtOnce(1);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const ae::ExportReport& aeReport = aeReports[size_t(round)];
        const pr::ExportReport& premiereReport = premiereReports[size_t(round)];
        EXPECT_TRUE(ownProblems(aeReport.problems).empty()) << joined(aeReport.problems);
        EXPECT_TRUE(ownProblems(premiereReport.problems).empty()) << joined(premiereReport.problems);
        ASSERT_EQ(aeReport.files.size(), 3u);
        ASSERT_EQ(premiereReport.files.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            const std::pair<std::string, std::string> pairs[] = {{aeAlone.files[i], aeReport.files[i]},
                                                                 {premiereAlone.files[i].path, premiereReport.files[i].path}};
            for (const auto& [alone, together] : pairs) {
                SCOPED_TRACE(together);
                const prx::Written a = prx::readBack(alone), b = prx::readBack(together);
                ASSERT_TRUE(a.ok && b.ok);
                EXPECT_EQ(a.bytes.size(), b.bytes.size());
                EXPECT_EQ(a.header.imageWidth(), b.header.imageWidth());
                EXPECT_EQ(a.header.elements[0].bitDepth, b.header.elements[0].bitDepth);
                EXPECT_EQ(a.header.elements[0].descriptor, b.header.elements[0].descriptor);
                EXPECT_TRUE(a.samples == b.samples) << "samples differ";
            }
        }
    }
    EXPECT_EQ(KestrixFiles_OpenHandleCount(), filesAtStart);
    const ae::ShutdownReport end = hosts.afterEffects->shutdown();
    EXPECT_TRUE(ownProblems(end.problems).empty()) << joined(end.problems);
    const std::vector<std::string> left = hosts.premiere->endOfRunProblems();
    EXPECT_TRUE(left.empty()) << joined(left);
}

}  // namespace
