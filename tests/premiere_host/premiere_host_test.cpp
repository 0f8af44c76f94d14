// The simulated Premiere Pro itself, driven with a small fixture plug-in: suites at
// their names and versions, memory and leak accounting, bottom-up frames, the
// renderer, the export files on disk and the fault switches.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "hosts/common/host_error.h"
#include "hosts/premiere/export_files.h"
#include "hosts/premiere/premiere_host.h"
#include "hosts/premiere/report_json.h"
#include "plugin_common/host_range.h"
#include "sdk/premiere/export_file_suite.h"
#include "sdk/premiere/export_info_suite.h"
#include "sdk/premiere/export_param_suite.h"
#include "sdk/premiere/exporter_results.h"
#include "sdk/premiere/importer_results.h"
#include "sdk/premiere/memory_manager_suite.h"
#include "sdk/premiere/ppix_cache_suite.h"
#include "sdk/premiere/ppix_creator_suite.h"
#include "sdk/premiere/time_suite.h"
#include "sdk/premiere/window_suite.h"
#include "tests/premiere_host/fixture_controls.h"
#include "tests/support/testing.h"

namespace {

namespace pr = kestrix::host::premiere;
using PngImage = kestrix::png::Image;
using kestrix::test::TempDir;

// Looks for part anywhere in a line, so the tests can name the telling words of a message and not
// its full text. An empty list gives false.
bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Every test starts with a fresh host and a fixture plug-in whose switches are all zero. Tests
// that need several runs call load again for each case, which drops the state of the one before.
class PremiereHostTest : public ::testing::Test {
protected:
    void SetUp() override { load({}); }

    void load(const pr::HostSettings& settings) {
        // Without this the assignment would build the new host while the old one still lives.
        // Resetting first lets the old host go before the library is loaded again.
        host.reset();
        host = std::make_unique<pr::PremiereHost>(KESTRIX_PREMIERE_FIXTURE, settings);
        // The record lives inside the plug-in, so the pointer has to be fetched again after each
        // load. Switches set before a load are lost; tests set them afterwards.
        controls = host->library().entryPoint<FixtureControls* (*)()>("FixtureControlBlock")();
        *controls = FixtureControls{};
    }

    // A fixture file: its width and height.
    std::string stillFile(int32_t width, int32_t height, const std::string& name = "still.fxt") {
        const std::string path = dir.file(name);
        // Two 32-bit values in the machine's own byte order, width first, are the whole file.
        std::vector<uint8_t> bytes(8);
        std::memcpy(bytes.data(), &width, 4);
        std::memcpy(bytes.data() + 4, &height, 4);
        kestrix::test::writeFile(path, bytes);
        return path;
    }

    // Start-up, an instance and its parameters for a source of the picture's size.
    void beginExport(const PngImage& picture) {
        // The source and picture are set before the instance begins, and the parameters are made
        // after it. An ASSERT here leaves this helper alone: the calling test goes on, with the
        // failure recorded.
        ASSERT_EQ(exportReturn_ErrNone, host->startupExporter());
        pr::SourceInfo source;
        source.width = int32_t(picture.width);
        source.height = int32_t(picture.height);
        host->setSource(source);
        host->setPictures({picture});
        ASSERT_EQ(exportReturn_ErrNone, host->beginInstance());
        ASSERT_EQ(exportReturn_ErrNone, host->generateDefaultParams());
        ASSERT_EQ(exportReturn_ErrNone, host->postProcessParams());
    }

    // Meant for after endInstance, or after an instance that never began; what a live instance
    // still holds is not yet a leak.
    void expectNothingLeft() {
        const std::vector<std::string> left = host->endOfRunProblems();
        EXPECT_TRUE(left.empty()) << joined(left);
    }

    // Declared before the host and so destroyed after it: the directory outlasts a host that may
    // still have files in it.
    TempDir dir;
    std::unique_ptr<pr::PremiereHost> host;
    FixtureControls* controls = nullptr;
};

// An RGBA picture whose samples differ everywhere, alpha below full.
PngImage testPicture(uint32_t width, uint32_t height, int depth) {
    PngImage p;
    p.reset(width, height, 4, depth);
    const uint32_t max = depth == 16 ? 65535 : 255;
    // The multiplier is odd, so values repeat only after 256 samples at 8 bits or 65536 at 16. The
    // first 8-bit samples are 209 and 8, the first 16-bit ones 977, 41480 and 16447.
    for (size_t i = 0; i < p.sampleCount(); ++i) p.setSample(i, uint16_t((i * 40503u + 977u) % (max + 1)));
    return p;
}

// The fixture's output file: header, memory rows, path.
struct Written {
    // Empty when the file was too short for a header, so tests check its size before they index
    // it.
    std::vector<uint32_t> header;
    std::vector<uint8_t> rows;
    std::u16string path;
};

// Reads as far as the file allows: a file cut within the header gives an empty result, one cut
// within the rows gives the header alone.
Written readWritten(const std::string& path) {
    const std::vector<uint8_t> bytes = kestrix::test::readFile(path);
    Written w;
    if (bytes.size() < kFixtureHeaderValues * 4) return w;
    w.header.resize(kFixtureHeaderValues);
    std::memcpy(w.header.data(), bytes.data(), kFixtureHeaderValues * 4);
    const size_t pixelBytes = w.header[kFixturePixelFormat] == PrPixelFormat_BGRA_4444_16u ? 8 : 4;
    // Widened before multiplying. For a 3 x 2 frame at 16 bits the rows take 3 * 2 * 8 = 48 bytes;
    // after the 32 header bytes they lie at 32 to 79, and the path starts at 80.
    const size_t rowsSize = size_t(w.header[kFixtureWidth]) * w.header[kFixtureHeight] * pixelBytes;
    const size_t rowsAt = kFixtureHeaderValues * 4;
    if (bytes.size() < rowsAt + rowsSize) return w;
    w.rows.assign(bytes.begin() + long(rowsAt), bytes.begin() + long(rowsAt + rowsSize));
    // Sized by the header's count even if the file ends sooner. The units then stay zero, and a
    // comparison with the real path fails.
    w.path.resize(w.header[kFixturePathUnits]);
    if (bytes.size() >= rowsAt + rowsSize + w.path.size() * 2)
        std::memcpy(w.path.data(), bytes.data() + rowsAt + rowsSize, w.path.size() * 2);
    return w;
}

// ---- loading and suites ----

TEST(PremiereHostLoading, NeedsTheImporterResourceAndEntryPoint) {
    const struct {
        const char* library;
        const char* why;
    } cases[] = {
        {KESTRIX_PHOTOSHOP_PLUGIN, "no IMPT resource"},   // a Photoshop plug-in
        {KESTRIX_PHOTOSHOP_FIXTURE, "xImportEntry"},      // IMPT, but no importer entry
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        // The constructor itself has to refuse the library. Getting past it is recorded as a
        // failure, and the message must name the reason, so a refusal for some other cause does
        // not pass.
        try {
            pr::PremiereHost host(c.library);
            ADD_FAILURE() << "loaded";
        } catch (const kestrix::host::HostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
    pr::PremiereHost host(KESTRIX_PREMIERE_FIXTURE);
    EXPECT_EQ(kFixtureFileType, host.resource().fileType);
    EXPECT_TRUE(host.hasExporter());
}

TEST_F(PremiereHostTest, OffersEachSuiteAtItsNameAndVersionOnly) {
    const pr::SuiteName suites[] = {
        {kPrSDKExportParamSuite, 3},      {kPrSDKExportInfoSuite, 1},   {kPrSDKExportFileSuite, 1},
        {kPrSDKSequenceRenderSuite, 3},   {kPrSDKPPixCreatorSuite, 1},  {kPrSDKPPixCacheSuite, 3},
        {kPrSDKPPixSuite, 1},             {kPrSDKTimeSuite, 1},         {kPrSDKMemoryManagerSuite, 3},
        {kPrSDKWindowSuite, 1},           {kPrSDKAppInfoSuite, 1},
    };
    kestrix::host::SuiteRegistry& registry = host->suites();
    for (const pr::SuiteName& s : suites) {
        SCOPED_TRACE(s.name);
        const void* table = nullptr;
        EXPECT_EQ(kSPNoError, registry.acquire(s.name.c_str(), s.version, &table));
        EXPECT_NE(nullptr, table);
        EXPECT_EQ(kSPNoError, registry.release(s.name.c_str(), s.version));
        // The neighbouring versions must be refused in both directions: for version 3 these are 2
        // and 4. The table pointer still holds the suite acquired above, so finding it null shows
        // that a refusal clears it.
        for (int32_t other : {s.version - 1, s.version + 1}) {
            EXPECT_EQ(kSPSuiteNotFoundError, registry.acquire(s.name.c_str(), other, &table));
            EXPECT_EQ(nullptr, table);
        }
    }
    EXPECT_TRUE(registry.allReleased());
    // Two refused versions for each of the 11 suites make 22 entries. The successful requests must
    // not be among them.
    EXPECT_EQ(2 * (sizeof suites / sizeof suites[0]), registry.unknownRequests().size());
}

TEST_F(PremiereHostTest, InitHearsTheApplicationCode) {
    const struct {
        csSDK_uint32 code;
        bool appInfoMissing;
        prMALError result;
        csSDK_uint32 heard;
    } cases[] = {
        {kAppPremierePro, false, imNoErr, kAppPremierePro},
        {kAppAfterEffects, false, imOtherErr, kAppAfterEffects},
        {kAppAfterEffects, true, imNoErr, 0},  // no App Info Suite: nothing heard
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.appInfoMissing ? " without App Info" : ""));
        // The code and the missing suite must be set on a new host before initImporter, because
        // the fixture asks for the application during that call.
        load({});
        host->setApplicationCode(c.code);
        if (c.appInfoMissing) host->faults().missingSuites = {{kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion}};
        imImportInfoRec info{};
        EXPECT_EQ(c.result, host->initImporter(&info));
        EXPECT_EQ(c.heard, controls->appCode);
        if (c.result == imNoErr) {
            EXPECT_EQ(kFixtureFileType, info.importerType);
            EXPECT_EQ(1, info.avoidAudioConform) << "a field the plug-in does not set keeps the host's value";
        }
        const std::vector<kestrix::host::SuiteUse> uses = host->suites().uses();
        // The fixture asks for one suite at start-up. The registry lists that request even when it
        // was refused, and counts the refusal.
        ASSERT_EQ(1u, uses.size());
        EXPECT_EQ(c.appInfoMissing ? 1 : 0, uses[0].refused);
        EXPECT_TRUE(host->suites().allReleased());
    }
}

// ---- importer ----

TEST_F(PremiereHostTest, ImportsIntoBottomUpFramesOfEitherFormat) {
    const std::string path = stillFile(5, 3);
    // Full alpha is 255 in 8-bit frames but 32768, not 65535, in 16-bit ones.
    const struct {
        PrPixelFormat format;
        int32_t pixelBytes;
        uint16_t opaque;
    } cases[] = {{PrPixelFormat_BGRA_4444_8u, 4, 255}, {PrPixelFormat_BGRA_4444_16u, 8, 32768}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixelBytes);
        pr::ImportOptions options;
        options.pixelFormat = c.format;
        const pr::ImportReport report = host->importFile(path, options);
        EXPECT_TRUE(report.imported) << joined(report.problems);
        ASSERT_TRUE(report.hasFrame);
        const pr::Frame& f = report.frame;
        EXPECT_EQ(5, f.width);
        EXPECT_EQ(3, f.height);
        EXPECT_EQ(c.format, f.pixelFormat);
        // At 8 bits a row of five pixels is 20 bytes plus the padding from the host's settings. A
        // plug-in that assumed packed rows would put its rows in the wrong places.
        EXPECT_EQ(5 * c.pixelBytes + host->settings().framePadding, f.rowBytes) << "rows are padded";
        for (int32_t y = 0; y < 3; ++y) {
            for (int32_t x = 0; x < 5; ++x) {
                // The fixture stores the memory row in the first value of a pixel and the column
                // in the second. With three rows, the top picture row must therefore read 2 and
                // the bottom one 0.
                EXPECT_EQ(2 - y, f.at(x, y, 0)) << "picture row " << y << " is memory row " << 2 - y;
                EXPECT_EQ(x, f.at(x, y, 1));
                EXPECT_EQ(c.opaque, f.at(x, y, 3));
            }
        }
        // The two names differ in the case of their first letter alone.
        EXPECT_EQ(c.pixelBytes == 4 ? "bgra" : "Bgra", pr::importReportJson(report)["frame"]["pixelFormat"]);
        EXPECT_EQ("fixture text", report.analysis.text);
        EXPECT_EQ("01:02:03:04", report.timeInfo.orgtime);
        EXPECT_TRUE(report.accounting["problems"].empty()) << report.accounting.dump(2);
        EXPECT_EQ(0u, report.accounting["memory"]["outstanding"].size());
    }
}

TEST_F(PremiereHostTest, ReportsWhatTheImporterLeavesOrBreaks) {
    // Each case turns on one switch through a pointer to member, so the problem found can be
    // traced to that switch.
    const struct {
        const char* name;
        int FixtureControls::*control;
        const char* found;
    } cases[] = {
        {"private data kept", &FixtureControls::keepPrivateData, "leaked handle"},
        {"private data locked", &FixtureControls::leaveLocked, "left the private data locked"},
        {"file left open", &FixtureControls::leaveFileOpen, "file handle(s) left open"},
        {"write past the frame", &FixtureControls::writePastFrame, "wrote outside the frame"},
        {"write past the text", &FixtureControls::writePastText, "wrote past the end of its buffer"},
    };
    const std::string path = stillFile(4, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load({});
        controls->*c.control = 1;
        pr::ImportOptions options;
        // Four bytes are too few for "fixture text", which has twelve characters. With
        // writePastText set the fixture ignores the size and runs over the end; in the other cases
        // it has to respect it.
        options.analysisBufferSize = 4;
        const pr::ImportReport report = host->importFile(path, options);
        EXPECT_FALSE(report.imported);
        EXPECT_TRUE(anyContains(report.problems, c.found)) << joined(report.problems);
    }
}

// A handle still allocated and locked when the run ends is named with its lock count.
TEST_F(PremiereHostTest, TheEndOfTheRunNamesAHandleLeftLocked) {
    load({});
    // Both switches are needed: the handle must survive imCloseFile, and it must still carry the
    // lock taken before.
    controls->keepPrivateData = 1;
    controls->leaveLocked = 1;
    const pr::ImportReport report = host->importFile(stillFile(4, 2), pr::ImportOptions());
    EXPECT_FALSE(report.imported);
    EXPECT_TRUE(anyContains(report.problems, " left locked 1 time(s)")) << joined(report.problems);
    // The same finding has to appear in the accounting, which is kept as JSON, as well as in the
    // report's list.
    const nlohmann::json& problems = report.accounting["problems"];
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const nlohmann::json& p) {
        return p.get<std::string>().find(" left locked 1 time(s)") != std::string::npos;
    })) << problems.dump(2);
}

TEST_F(PremiereHostTest, SavesAndDeletesByWidePath) {
    // Accented letters in the names make the test fail if a path is narrowed or converted wrongly
    // on its way to the plug-in.
    const std::string source = stillFile(2, 2, "s\u00e9q.fxt");
    const std::string copy = dir.file("copi\u00e9.fxt");
    const std::string moved = dir.file("d\u00e9plac\u00e9.fxt");
    EXPECT_EQ(imNoErr, host->saveFile(source, copy, false));
    EXPECT_EQ(imSaveErr, host->saveFile(source, copy, false)) << "a copy does not overwrite";
    // The last argument turns the copy into a move, so the file at the old path must be gone
    // afterwards. The original source was only copied and is still there at the end.
    EXPECT_EQ(imNoErr, host->saveFile(copy, moved, true));
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(imNoErr, host->deleteFile(moved));
    EXPECT_FALSE(std::filesystem::exists(moved));
    // The file went with the first call, so a second deletion has to report an error.
    EXPECT_EQ(imDeleteErr, host->deleteFile(moved));
    EXPECT_TRUE(std::filesystem::exists(source));
}

// ---- renderer and export files ----

TEST_F(PremiereHostTest, RendersThePictureInEitherFormatBottomUp) {
    const PngImage picture = testPicture(3, 2, 16);
    const struct {
        PrPixelFormat format;
        bool composite;
    } cases[] = {{PrPixelFormat_BGRA_4444_8u, false}, {PrPixelFormat_BGRA_4444_16u, false},
                 {PrPixelFormat_BGRA_4444_16u, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + (c.composite ? " on black" : ""));
        // A new host for each case, since the fixture's render switches are cleared by load and an
        // export instance is begun from scratch.
        load({});
        controls->renderFormat = c.format;
        controls->compositeOnBlack = c.composite;
        beginExport(picture);
        const std::string path = dir.file("frame.fxp");
        pr::ExportedFile out;
        ASSERT_EQ(exportReturn_ErrNone, host->exportFrame(0, path, &out)) << joined(out.problems);
        EXPECT_TRUE(out.problems.empty()) << joined(out.problems);
        const Written w = readWritten(path);
        ASSERT_EQ(size_t(kFixtureHeaderValues), w.header.size());
        EXPECT_EQ(kFixtureMagic, w.header[kFixtureMagicField]);
        EXPECT_EQ(3u, w.header[kFixtureWidth]);
        EXPECT_EQ(2u, w.header[kFixtureHeight]);
        EXPECT_EQ(c.format, w.header[kFixturePixelFormat]);
        const bool sixteen = c.format == PrPixelFormat_BGRA_4444_16u;
        const uint32_t max = sixteen ? 32768 : 255;
        for (uint32_t y = 0; y < 2; ++y) {
            for (uint32_t x = 0; x < 3; ++x) {
                uint32_t host[4];  // R, G, B, A in the host's range
                for (int k = 0; k < 4; ++k) {
                    const uint16_t v = picture.at(x, y, k);
                    // The expected value starts from the 16-bit sample: an 8-bit frame keeps its
                    // high byte, so 41480 becomes 162, while a 16-bit frame uses the plug-in's own
                    // conversion to the host's range.
                    host[k] = sixteen ? kestrix::plugin::toHost16(v) : v >> 8;
                }
                if (c.composite) {
                    // Colour times alpha, rounded to nearest by adding half of max. At 16 bits,
                    // colour 16384 with alpha 8192 gives 4096. The largest product, 32768 * 32768,
                    // still fits in 32 bits. Alpha is set to full afterwards, because the three
                    // colours need the old value.
                    for (int k = 0; k < 3; ++k) host[k] = (host[k] * host[3] + max / 2) / max;
                    host[3] = max;
                }
                const uint32_t expected[4] = {host[2], host[1], host[0], host[3]};  // B, G, R, A
                // The frame is bottom-up, so of two rows picture row 0 is memory row 1.
                const size_t memoryRow = 1 - y;
                for (int k = 0; k < 4; ++k) {
                    // Counts values, not bytes. Pixel x 2, y 0, value 1 is number (1 * 3 + 2) * 4
                    // + 1 = 21; at 16 bits it takes bytes 42 and 43, low byte first.
                    const size_t at = (memoryRow * 3 + x) * 4 + size_t(k);
                    uint32_t got = w.rows[at * (sixteen ? 2 : 1)];
                    if (sixteen) got |= uint32_t(w.rows[at * 2 + 1]) << 8;
                    EXPECT_EQ(expected[k], got) << "x " << x << " y " << y << " value " << k;
                }
            }
        }
        // The instance ends before the leak check, so that what it legitimately holds has been
        // given back.
        EXPECT_EQ(exportReturn_ErrNone, host->endInstance());
        expectNothingLeft();
    }
}

TEST_F(PremiereHostTest, RendersAtTheSizeAndAspectAsked) {
    PngImage picture;
    // Three channels and no alpha: the twelve samples run from 0 to 220 in steps of 20.
    picture.reset(2, 2, 3, 8);
    for (size_t i = 0; i < picture.sampleCount(); ++i) picture.setSample(i, uint16_t(i * 20));
    beginExport(picture);
    // An aspect other than square shows that the fixture's header carries the rendered frame's own
    // ratio and not a default of 1:1.
    host->setRenderedPixelAspect(std::make_pair(10u, 11u));
    // The picture is 2 x 2 and the output 16 x 16, so each picture pixel must fill a block of 8 x
    // 8.
    ASSERT_TRUE(host->setParam(ADBEVideoWidth, pr::paramInt(16)));
    ASSERT_TRUE(host->setParam(ADBEVideoHeight, pr::paramInt(16)));
    const std::string path = dir.file("big.fxp");
    ASSERT_EQ(exportReturn_ErrNone, host->exportFrame(0, path));
    const Written w = readWritten(path);
    ASSERT_EQ(16u * 16u * 4u, w.rows.size());
    EXPECT_EQ(10u, w.header[kFixtureParNumerator]);
    EXPECT_EQ(11u, w.header[kFixtureParDenominator]);
    // Compares red, the third byte of a BGRA pixel. At x 9, y 0 the picture pixel is (1, 0) with
    // red 60, found at byte (15 * 16 + 9) * 4 + 2 = 998.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(picture.at(x / 8, y / 8, 0), w.rows[((15 - y) * 16 + x) * 4 + 2]) << x << "," << y;
}

TEST_F(PremiereHostTest, TicksPerSecondIsTheHostsSetting) {
    // A second, much smaller time base exposes any tick count that is fixed in code and not asked
    // of the host: at 240000 ticks a frame at 24 per second lasts 10000.
    for (PrTime ticks : {pr::kDefaultTicksPerSecond, PrTime(240000)}) {
        SCOPED_TRACE(ticks);
        pr::HostSettings settings;
        settings.ticksPerSecond = ticks;
        load(settings);
        beginExport(testPicture(2, 2, 8));
        ASSERT_NE(nullptr, host->params().find(ADBEVideoFPS));
        EXPECT_EQ(ticks / 24, host->params().find(ADBEVideoFPS)->values.value.timeValue) << "the source's rate";
        const std::string path = dir.file("t.fxp");
        pr::ExportedFile out;
        ASSERT_EQ(exportReturn_ErrNone, host->exportFrame(0, path, &out));
        // The cast keeps the low 32 bits, which is the part the fixture writes to its header.
        EXPECT_EQ(uint32_t(ticks), readWritten(path).header[kFixtureTicksLow]);
        ASSERT_EQ(1u, out.renders.size());
        EXPECT_EQ(ticks / 24, out.renders[0].rendererFrameRate);
    }
}

TEST_F(PremiereHostTest, WritesOneFileObjectPerFrameNamedByThePattern) {
    const std::string picture = dir.file("picture.png");
    std::string error;
    ASSERT_TRUE(kestrix::png::write(picture, testPicture(2, 2, 8), &error)) << error;
    pr::ExportJob job;
    job.pictures = {picture};
    job.output = dir.file("clip_####.fxp");
    const PrTime ticks = pr::kDefaultTicksPerSecond / 24;
    // Numbering follows the time, not the position in the job: starting at two frames' worth of
    // ticks, the three files are numbered 0002, 0003 and 0004.
    job.startTime = 2 * ticks;
    job.frameCount = 3;
    // Runs the whole export by itself, from start-up on, so this test does not call beginExport.
    const pr::ExportReport report = host->exportFrames(job);
    EXPECT_TRUE(report.exported) << joined(report.problems);
    ASSERT_EQ(3u, report.files.size());
    for (size_t i = 0; i < 3; ++i) {
        const pr::ExportedFile& f = report.files[i];
        EXPECT_EQ(dir.file("clip_000" + std::to_string(2 + i) + ".fxp"), f.path);
        EXPECT_EQ(PrTime(2 + i) * ticks, f.time);
        // One open and one close per file object: the fixture's seek back to the first header
        // value must happen within the same opening.
        EXPECT_EQ(1, f.file.opens);
        EXPECT_EQ(1, f.file.closes);
        EXPECT_FALSE(f.file.open);
        const Written w = readWritten(f.path);
        ASSERT_FALSE(w.header.empty());
        EXPECT_EQ(kFixtureMagic, w.header[kFixtureMagicField]) << "written over the start after a seek";
        EXPECT_EQ(std::u16string(f.path.begin(), f.path.end()), w.path) << "the platform path";
        // The header takes 32 bytes, the 2 x 2 frame at four bytes a pixel 16, and the path two
        // per unit. Row padding must not reach the file, or the size would be larger.
        EXPECT_EQ(kFixtureHeaderValues * 4 + 2 * 2 * 4 + 2 * w.path.size(), std::filesystem::file_size(f.path));
    }
    EXPECT_EQ("2x2", report.summary.video);
    EXPECT_EQ("Fxtr", pr::exportReportJson(report)["exporter"]["fileType"]);
    EXPECT_TRUE(report.accounting["problems"].empty()) << report.accounting.dump(2);
}

TEST(PremiereExportFiles, NumbersTheLastRunOfHashes) {
    const struct {
        const char* pattern;
        int64_t number;
        const char* path;
    } cases[] = {
        {"a_###.dpx", 7, "a_007.dpx"},   {"a_#.dpx", 123, "a_123.dpx"},
        {"plain.dpx", 5, "plain.dpx"},   {"x##/y##.dpx", 3, "x##/y03.dpx"},
        {"####", 0, "0000"},
    };
    // The number of hashes is a minimum width: 7 in three places gives 007, while 123 in one place
    // is written in full. Earlier runs of hashes stay as they are, and a pattern without any
    // ignores the number.
    for (const auto& c : cases) EXPECT_EQ(c.path, pr::numberedPath(c.pattern, c.number)) << c.pattern;
}

// ---- fault switches ----

TEST_F(PremiereHostTest, FaultSwitchesReachTheExport) {
    const struct {
        const char* name;
        // Lambdas without captures convert to this pointer type, so each case can carry its own
        // way of breaking the host.
        void (*apply)(pr::PremiereHost&);
        prMALError result;
        bool fileMade;
    } cases[] = {
        {"render aborted", [](pr::PremiereHost& h) { h.faults().render.result = suiteError_RenderAborted; },
         suiteError_RenderAborted, false},
        {"no frame rendered", [](pr::PremiereHost& h) { h.faults().render.noFrame = true; }, exportReturn_ErrIO, false},
        {"allocation refused", [](pr::PremiereHost& h) { h.memory().refuseAfter(1); }, exportReturn_ErrMemory, false},
        {"output cannot be opened", [](pr::PremiereHost& h) { h.faults().failExportFileOpen = true; },
         exportReturn_ErrIO, false},
        {"disk full", [](pr::PremiereHost& h) { h.faults().diskSpace = 10; }, exportReturn_ErrIO, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load({});
        beginExport(testPicture(4, 4, 8));
        // Applied after the instance and its parameters exist, so that the fault meets the export
        // call and not the start-up.
        c.apply(*host);
        const std::string path = dir.file(std::string(c.name) + ".fxp");
        pr::ExportedFile out;
        EXPECT_EQ(c.result, host->exportFrame(0, path, &out));
        // A failed export must still return its frame, renderer, buffer and file; anything it left
        // would be listed here.
        EXPECT_TRUE(out.problems.empty()) << joined(out.problems);
        EXPECT_EQ(c.fileMade, std::filesystem::exists(path));
        if (c.fileMade) {
            // With room for 10 bytes the file is created but cannot even hold the 32-byte header.
            EXPECT_LE(std::filesystem::file_size(path), 10u);
        }
        // Faults are lifted before the instance ends, so the closing calls run normally and the
        // leak check judges the failed export alone.
        host->faults() = pr::HostFaults{};
        host->memory().clearRefusals();
        EXPECT_EQ(exportReturn_ErrNone, host->endInstance());
        expectNothingLeft();
    }
    // The disk limit holds only during the export call.
    load({});
    beginExport(testPicture(4, 4, 8));
    pr::ExportedFile out;
    EXPECT_EQ(exportReturn_ErrNone, host->exportFrame(0, dir.file("after.fxp"), &out));
    // Unlike an index, at() throws when the header is empty, so an export without output fails the
    // test cleanly.
    EXPECT_EQ(kFixtureMagic, readWritten(dir.file("after.fxp")).header.at(kFixtureMagicField));
}

TEST_F(PremiereHostTest, MissingSuitesAndBasicSuiteRefuseTheInstance) {
    // Gives a fault record with a single suite withheld, named by both name and version.
    const auto missing = [](const char* name, int32_t version) {
        pr::HostFaults f;
        f.missingSuites = {{name, version}};
        return f;
    };
    pr::HostFaults noBasic;
    noBasic.noBasicSuite = true;
    const struct {
        const char* name;
        pr::HostFaults faults;
    } cases[] = {
        {"no renderer", missing(kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion)},
        {"no memory manager", missing(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion)},
        {"no basic suite", noBasic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load({});
        ASSERT_EQ(exportReturn_ErrNone, host->startupExporter());
        // Set between start-up and instance, so the exporter has registered normally and the
        // refusal has to come from beginInstance.
        host->faults() = c.faults;
        EXPECT_EQ(exportReturn_ErrMemory, host->beginInstance());
        // An instance that was refused counts as not begun, so there is no endInstance here.
        // Suites acquired before the missing one was noticed have to be released by the plug-in
        // itself, as the next check shows.
        EXPECT_FALSE(host->instanceBegun());
        EXPECT_TRUE(host->suites().allReleased());
        expectNothingLeft();
    }
}

TEST_F(PremiereHostTest, ReportsAndTidiesWhatTheExportLeaves) {
    const struct {
        const char* name;
        int FixtureControls::*control;
        const char* found;
    } cases[] = {
        {"frame kept", &FixtureControls::keepFrame, "did not dispose of a frame"},
        {"renderer kept", &FixtureControls::keepRenderer, "did not release video renderer"},
        {"buffer kept", &FixtureControls::keepBuffer, "bytes allocated"},
        {"output left open", &FixtureControls::keepOutputOpen, "left its output file open"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load({});
        beginExport(testPicture(2, 2, 8));
        // Set after beginExport, which leaves the instance and its parameters as in any other
        // export.
        controls->*c.control = 1;
        pr::ExportedFile out;
        // The result is not looked at: the case is about what the host finds once the call has
        // returned.
        host->exportFrame(0, dir.file("left.fxp"), &out);
        EXPECT_TRUE(anyContains(out.problems, c.found)) << joined(out.problems);
        EXPECT_EQ(exportReturn_ErrNone, host->endInstance());
        std::vector<std::string> left = host->endOfRunProblems();
        // The host clears away a kept frame, renderer or open file once it has reported them.
        // Memory it reports but does not free, so the buffer is still there when the run ends.
        if (c.control == &FixtureControls::keepBuffer) {
            EXPECT_TRUE(anyContains(left, "leaked pointer")) << "a block is the plug-in's to free";
        } else {
            EXPECT_TRUE(left.empty()) << joined(left);
        }
    }
}

// ---- parameters ----

TEST_F(PremiereHostTest, ParametersChangeAsTheUserAndThePlugInSay) {
    beginExport(testPicture(2, 2, 8));
    const pr::Param* depth = host->params().find("FxDepth");
    ASSERT_NE(nullptr, depth);
    EXPECT_EQ("Depth", depth->name);
    EXPECT_EQ(4u, depth->constrained.size());
    EXPECT_EQ(1, host->params().version());

    // The steps share one instance and build on each other: depth 16 disables packing, the next
    // step meets that state, and depth 12 enables it again.
    const struct {
        const char* param;
        int32_t value;
        bool accepted;
        const char* why;
        bool packingDisabled;
    } steps[] = {
        {"FxDepth", 16, true, "", true},              // the plug-in disables packing
        {"FxPacking", 0, false, "disabled", true},    // the user cannot change it now
        {"FxDepth", 12, true, "", false},
        {"FxDepth", 11, false, "not among the values offered", false},
        {ADBEVideoWidth, 9000, false, "outside the range", false},
        {ADBEVideoWidth, 640, true, "", false},
    };
    size_t changes = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.param) + " " + std::to_string(s.value));
        std::string why;
        // Starts at -1, so a success code must have come from the call.
        prMALError result = -1;
        EXPECT_EQ(s.accepted, host->setParam(s.param, pr::paramInt(s.value), &result, &why));
        if (s.accepted) {
            ++changes;
            EXPECT_EQ(exportReturn_ErrNone, result);
            EXPECT_EQ(s.value, host->params().find(s.param)->values.value.intValue);
        } else {
            EXPECT_NE(std::string::npos, why.find(s.why)) << why;
        }
        // Checked after refused steps too, since a refused change must leave the other parameters
        // as they were.
        EXPECT_EQ(s.packingDisabled, host->params().find("FxPacking")->values.disabled != 0);
    }
    size_t validated = 0;
    // Adds each comparison as 0 or 1. Three of the six steps are accepted (16, 12 and 640), so the
    // selector must have been sent three times.
    for (const pr::SelectorCall& call : host->calls()) validated += call.name == "exSelValidateParamChanged";
    EXPECT_EQ(changes, validated) << "the plug-in hears only of accepted changes";

    // Takes the value 11 that setParam refused above, because stored values are not checked
    // against the list offered.
    EXPECT_TRUE(host->storeParam("FxDepth", pr::paramInt(11))) << "saved settings are taken as they are";
    pr::ParamSummary summary;
    EXPECT_EQ(exportReturn_ErrNone, host->paramSummary(&summary));
    // The width comes from the last accepted step and the height from the two-row picture. The 11
    // bits come from the stored value, so the summary is made from the current parameters.
    EXPECT_EQ("640x2", summary.video);
    EXPECT_EQ("11-bit", summary.bitrate);
    EXPECT_TRUE(host->takeProblems().empty());
}

}  // namespace
