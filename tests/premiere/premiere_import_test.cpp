// Kestrix.prm's importer in the simulated Premiere Pro: what it says of a
// file, the frames it delivers, time information, the properties line, and
// the copy, move and delete requests. Every test ends with the host's
// accounting clean: memory, handles, suites, frames and file handles.
#include <gtest/gtest.h>

#include <IlmThreadPool.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "hosts/premiere/premiere_host.h"
#include "sdk/premiere/importer_results.h"
#include "sdk/premiere/ppix_creator_suite.h"
#include "sdk/win32/windows.h"
#include "tests/premiere/expected_pixels.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

namespace {

namespace pr = kestrix::host::premiere;
namespace fixture = kestrix::test::fixture;
using fixture::Layout;
using kestrix::test::premiere::expectedPixel;

constexpr PrPixelFormat k8 = PrPixelFormat_BGRA_4444_8u;
// In this format full scale is 32768, not 65535, so a full alpha reads 32768 here and 255 in the
// 8-bit format.
constexpr PrPixelFormat k16 = PrPixelFormat_BGRA_4444_16u;

// Puts each problem on its own line for a failure message. An empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
}

// Takes the size and byte order from fixture::sized and then overrides three fields. In these
// tests packing 0 is the tight packing and packing 1 is fill method A, as the properties line
// names them.
Layout layout(uint32_t width, uint32_t height, uint8_t descriptor, uint8_t bitDepth, uint16_t packing = 0,
              bool bigEndian = false) {
    Layout l = fixture::sized(width, height, bigEndian);
    l.descriptor = descriptor;
    l.bitDepth = bitDepth;
    l.packing = packing;
    return l;
}

// Gives each test its own directory and host, so a fault, memory limit or application code set in
// one test cannot reach the next. Members are destroyed in reverse order, so the host goes before
// the directory its files live in.
class PremiereImport : public ::testing::Test {
protected:
    void SetUp() override { host = std::make_unique<pr::PremiereHost>(KESTRIX_PREMIERE_PLUGIN); }

    // Files are closed first, so that the end-of-run accounting is taken with none of them still
    // open. A test whose own checks all passed still fails here if the host noted a problem along
    // the way.
    void TearDown() override {
        for (pr::FileId id : open) host->closeFile(id);
        const std::vector<std::string> problems = host->takeProblems();
        EXPECT_TRUE(problems.empty()) << joined(problems);
        const std::vector<std::string> left = host->endOfRunProblems();
        EXPECT_TRUE(left.empty()) << joined(left);
    }

    // Calls that keep the default name write over one path, even while ids opened earlier stay
    // open until TearDown. A test that needs an earlier file again must give the new one its own
    // name.
    std::string write(const std::vector<uint8_t>& bytes, const std::string& name = "still.dpx") {
        const std::string path = dir.file(name);
        kestrix::test::writeFile(path, bytes);
        return path;
    }
    std::string write(const Layout& l, const std::vector<uint64_t>& samples, const fixture::HeaderEdit& edit = {},
                      const std::string& name = "still.dpx") {
        return write(fixture::file(l, samples, edit), name);
    }

    // Start-up, then open and describe the file; the info result in *result.
    pr::FileId openAndDescribe(const std::string& path, imFileInfoRec8* info, prMALError* result = nullptr) {
        // The importer is started once per test, however many files are opened. A test that calls
        // initImporter itself must set this flag before coming here, or the importer would be
        // started twice.
        if (!started) {
            EXPECT_EQ(imNoErr, host->initImporter());
            started = true;
        }
        pr::FileId id = 0;
        EXPECT_EQ(imNoErr, host->openFile(path, &id));
        // Recorded before the file is described, so TearDown also closes a file that getInfo
        // refuses.
        open.push_back(id);
        const prMALError r = host->getInfo(id, info);
        // Without a result pointer the description must succeed. A test that expects a refusal
        // passes one and judges the code itself.
        if (result) *result = r;
        else EXPECT_EQ(imNoErr, r);
        return id;
    }

    // Fields of the request other than size and format keep the defaults of pr::FrameRequest. The
    // result code goes back unchecked because many tests expect a refusal.
    prMALError frame(pr::FileId id, int32_t width, int32_t height, PrPixelFormat format, pr::Frame* out) {
        pr::FrameRequest request;
        request.width = width;
        request.height = height;
        request.pixelFormat = format;
        return host->sourceVideo(id, request, out);
    }

    // The size and format are checked first, so the loops stay inside the frame. ASSERT leaves
    // only this helper: the first wrong value ends the comparison, but the calling test runs on.
    void expectFrame(const pr::Frame& f, const Layout& l, const std::vector<uint64_t>& samples, PrPixelFormat format) {
        ASSERT_EQ(f.width, int32_t(l.width));
        ASSERT_EQ(f.height, int32_t(l.height));
        ASSERT_EQ(f.pixelFormat, format);
        for (uint32_t y = 0; y < l.height; ++y)
            for (uint32_t x = 0; x < l.width; ++x) {
                // Samples and frame both count from the top row. With a width of 7, x = 2 and y =
                // 1 give pixel 1 * 7 + 2 = 9.
                const auto want = expectedPixel(l, samples, size_t(y) * l.width + x, format == k16);
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(f.at(int32_t(x), int32_t(y), c), want[c]) << "pixel " << x << "," << y << " value " << c;
            }
    }

    // Writes the file, imports it and checks the whole frame.
    void expectImported(const Layout& l, const std::vector<uint64_t>& samples, PrPixelFormat format) {
        imFileInfoRec8 info{};
        const pr::FileId id = openAndDescribe(write(l, samples), &info);
        pr::Frame f;
        ASSERT_EQ(imNoErr, frame(id, int32_t(l.width), int32_t(l.height), format, &f));
        expectFrame(f, l, samples, format);
    }

    kestrix::test::TempDir dir;
    std::unique_ptr<pr::PremiereHost> host;
    // Ids from openAndDescribe, closed in TearDown. A test that calls host->openFile directly must
    // see to the id itself.
    std::vector<pr::FileId> open;
    bool started = false;
};

// ---- what the importer offers ----

TEST_F(PremiereImport, StartsWithItsTypeAndPoolAndStopsThePool) {
    // The record starts from the host's defaults, so the checks below tell what the importer sets
    // from what it leaves alone.
    imImportInfoRec info = pr::PremiereHost::importInfoDefaults();
    ASSERT_EQ(imNoErr, host->initImporter(&info));
    started = true;
    EXPECT_EQ(info.importerType, PR_FOURCC('K', 's', 't', 'x'));
    EXPECT_EQ(info.canSave + info.canDelete + info.canResize + info.canDoSubsize + info.hasSetup + info.dontCache +
                  info.setupOnDblClk + info.keepLoaded + info.priority + info.canCalcSizes + info.canTrim,
              0);
    EXPECT_EQ(info.avoidAudioConform, 1);  // the host's own value stays
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    // The test reads the global pool from its own side, which works only while the test and the
    // plug-in share one IlmThread library in the process.
    EXPECT_EQ(IlmThread::ThreadPool::globalThreadPool().numThreads(), int(system.dwNumberOfProcessors));
    EXPECT_EQ(imNoErr, host->shutdownImporter());
    EXPECT_EQ(IlmThread::ThreadPool::globalThreadPool().numThreads(), 0);
    EXPECT_EQ(host->resource().fileType, PR_FOURCC('K', 's', 't', 'x'));
    // After two zero bytes the code is stored low byte first, so 'Kstx' reads x, t, s, K.
    EXPECT_EQ(host->resource().bytes, (std::vector<uint8_t>{0, 0, 'x', 't', 's', 'K'}));
}

TEST_F(PremiereImport, RefusesToStartInAfterEffects) {
    // The application code has to be set before start-up, because initImporter is the call that
    // must refuse.
    host->setApplicationCode(kAppAfterEffects);
    EXPECT_EQ(imOtherErr, host->initImporter());
    EXPECT_EQ(IlmThread::ThreadPool::globalThreadPool().numThreads(), 0);
}

TEST_F(PremiereImport, OneFormatAndTheVersion8Selectors) {
    pr::FormatDescription format;
    ASSERT_EQ(imNoErr, host->indFormat(0, &format));
    EXPECT_EQ(format.filetype, PR_FOURCC('K', 's', 't', 'x'));
    EXPECT_EQ(format.flags, 0x4010);
    EXPECT_FALSE(format.canWriteTimecode);
    EXPECT_FALSE(format.canWriteMetaData);
    EXPECT_EQ(format.name, "Kestrix Format");
    EXPECT_EQ(format.shortName, "Kestrix File");
    EXPECT_EQ(format.extensions, std::vector<std::string>{"dpx"});
    // Index 0 is the only format. The error at index 1 is what ends the host's enumeration.
    EXPECT_EQ(imBadFormatIndex, host->indFormat(1, &format));
    EXPECT_EQ(malSupports8, host->supports8());
    EXPECT_EQ(imUnsupported, host->callImporter(2, nullptr, nullptr));
    EXPECT_EQ(imUnsupported, host->callImporter(46, nullptr, nullptr));
}

// ---- what it says of a file ----

TEST_F(PremiereImport, VideoFieldsByDepthAndLayout) {
    // The depth counts the bits of a pixel as delivered, not as stored: 10-bit RGB goes out in
    // 16-bit samples, so 3 * 16 = 48, and with alpha 4 * 16 = 64. The field type is uncertain in
    // each row, and rows with alpha add the alpha flag, so the plain 2 and 6 stand for the same
    // combinations as the named flags.
    const struct {
        uint8_t descriptor, bitDepth;
        PrPixelFormat subType;
        int32_t depth, alphaType, uncertain;
    } cases[] = {
        {50, 8, k8, 24, alphaNone, imFieldTypeUncertain},
        {51, 8, k8, 32, alphaStraight, imFieldTypeUncertain | imAlphaInfoUncertain},
        {52, 8, k8, 32, alphaStraight, 6},
        {50, 10, k16, 48, alphaNone, 2},
        {50, 12, k16, 48, alphaNone, 2},
        {51, 16, k16, 64, alphaStraight, 6},
        {6, 8, k8, 24, alphaNone, 2},    // one component: three planes
        {6, 16, k16, 48, alphaNone, 2},
        {153, 8, k8, 32, alphaStraight, 6},  // five components: four planes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.descriptor) << " at " << int(c.bitDepth) << " bits");
        const Layout l = layout(5, 3, c.descriptor, c.bitDepth, c.bitDepth == 10 ? 1 : 0);
        // Two different numbers go into the aspect ratio, so a swapped numerator and denominator
        // would show.
        const std::string path = write(l, fixture::rampSamples(l), [](dpx::HeaderRecord& h) {
            h.pixelAspectRatio[0] = 10;
            h.pixelAspectRatio[1] = 11;
        });
        imFileInfoRec8 info{};
        openAndDescribe(path, &info);
        EXPECT_EQ(info.hasVideo, 1);
        EXPECT_EQ(info.hasAudio, 0);
        EXPECT_EQ(info.vidInfo.imageWidth, 5);
        EXPECT_EQ(info.vidInfo.imageHeight, 3);
        EXPECT_EQ(info.vidInfo.subType, c.subType);
        EXPECT_EQ(info.vidInfo.depth, c.depth);
        EXPECT_EQ(info.vidInfo.alphaType, c.alphaType);
        EXPECT_EQ(info.vidInfo.interpretationUncertain, c.uncertain);
        EXPECT_EQ(info.vidInfo.fieldType, prFieldsNone);
        EXPECT_EQ(info.vidInfo.isStill, 1);
        EXPECT_EQ(info.vidInfo.noDuration, imNoDurationStillDefault);
        EXPECT_EQ(info.vidInfo.pixelAspectNum, 10u);
        EXPECT_EQ(info.vidInfo.pixelAspectDen, 11u);
        EXPECT_EQ(info.vidInfo.supportsGetSourceVideo, 1);
        EXPECT_EQ(info.vidInfo.supportsAsyncIO + info.vidInfo.hasPulldown + info.accessModes + info.hasDataRate, 0);
        EXPECT_EQ(info.vidSampleSize, 1000);
    }
}

TEST_F(PremiereImport, FieldTypeFromTheInterlaceFlag) {
    // Only the value 1 makes the field type unknown. 0, the unexpected 2 and the undefined 0xFF
    // all count as progressive.
    for (const uint8_t interlaced : {0, 1, 2, 0xFF}) {
        const Layout l = layout(2, 2, 50, 8);
        imFileInfoRec8 info{};
        openAndDescribe(write(l, fixture::rampSamples(l), [&](dpx::HeaderRecord& h) { h.interlaced = interlaced; }),
                        &info);
        EXPECT_EQ(info.vidInfo.fieldType, interlaced == 1 ? prFieldsUnknown : prFieldsNone) << int(interlaced);
    }
}

TEST_F(PremiereImport, FrameRateInThousandths) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The scale is the rate times 1000, over a sample size of 1000. As a float 23.976 lies
    // slightly below its decimal value, so an exact product cut to an integer would give 23975;
    // the expected 23976 catches that. NaN, zero, negative rates and a rate whose product passes
    // int32_t all give 0.
    const struct {
        float rate;
        int32_t scale;
    } cases[] = {{23.976f, 23976}, {25.0f, 25000}, {29.97f, 29970}, {nan, 0}, {0.0f, 0}, {-30.0f, 0}, {1e30f, 0}};
    for (const auto& c : cases) {
        const Layout l = layout(2, 2, 50, 8);
        const std::string path = write(l, fixture::rampSamples(l), [&](dpx::HeaderRecord& h) { h.frameRate = c.rate; });
        imFileInfoRec8 info{};
        const pr::FileId id = openAndDescribe(path, &info);
        EXPECT_EQ(info.vidScale, c.scale) << c.rate;
        EXPECT_EQ(info.vidSampleSize, 1000);
        pr::TimeInfo time;
        // The result is left unchecked on purpose of the data: these headers carry no time code,
        // for which timeInfo answers imNoTimecode, yet the scale and sample size must still be
        // filled in.
        host->timeInfo(id, &time);
        EXPECT_EQ(time.orgScale, c.scale) << c.rate;
        EXPECT_EQ(time.orgSampleSize, 1000);
    }
}

TEST_F(PremiereImport, PixelFormatsTheFilesOwnDepthFirst) {
    for (const uint8_t bitDepth : {8, 10, 16}) {
        const Layout l = layout(2, 2, 50, bitDepth, bitDepth == 10 ? 1 : 0);
        imFileInfoRec8 info{};
        const pr::FileId id = openAndDescribe(write(l, fixture::rampSamples(l)), &info);
        PrPixelFormat format = 0;
        ASSERT_EQ(imNoErr, host->indPixelFormat(id, 0, &format));
        EXPECT_EQ(format, bitDepth > 8 ? k16 : k8);
        ASSERT_EQ(imNoErr, host->indPixelFormat(id, 1, &format));
        EXPECT_EQ(format, bitDepth > 8 ? k8 : k16);
        EXPECT_EQ(imBadFormatIndex, host->indPixelFormat(id, 2, &format));
        // The refused call still writes a format. For the 8-bit file index 1 had just left k16 in
        // this variable, so finding k8 here shows that the value changed.
        EXPECT_EQ(format, k8);
        int32_t w = 0, h = 0;
        ASSERT_EQ(imNoErr, host->preferredFrameSize(id, 0, &w, &h));
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        // One preferred size exists, the file's own, so index 1 is an error.
        EXPECT_EQ(imOtherErr, host->preferredFrameSize(id, 1, &w, &h));
    }
}

TEST_F(PremiereImport, FilesItCannotReadOrOpen) {
    ASSERT_EQ(imNoErr, host->initImporter());
    started = true;
    pr::FileId id = 0;
    // This id never enters the list for TearDown, since the open failed and left no private data
    // to release.
    EXPECT_EQ(imBadFile, host->openFile(dir.file("missing.dpx"), &id));
    EXPECT_EQ(host->privateData(id), nullptr);

    std::vector<uint8_t> notDpx(4096, 'x');
    imFileInfoRec8 info{};
    prMALError result = imNoErr;
    // Opening succeeds for each of these three files, and only describing refuses them. The first
    // is longer than the 2048-byte DPX header, so its content is what fails; the last, at 100
    // bytes, cannot even hold the header.
    openAndDescribe(write(notDpx, "text.dpx"), &info, &result);
    EXPECT_EQ(imBadFile, result);
    // A complete header with a width of zero: an image without pixels is refused like a damaged
    // file.
    const Layout empty = layout(0, 4, 50, 8);
    openAndDescribe(write(fixture::file(empty, {}), "empty.dpx"), &info, &result);
    EXPECT_EQ(imBadFile, result);
    openAndDescribe(write(std::vector<uint8_t>(100, 0), "short.dpx"), &info, &result);
    EXPECT_EQ(imBadFile, result);
}

// ---- frames ----

TEST_F(PremiereImport, FramesOfEveryLayoutAndDepthInBothPixelFormats) {
    // An odd width makes rows end inside a 32-bit word: 7 pixels of three 8-bit samples take 21
    // bytes. Mistakes in row padding would then shift the following rows.
    const Layout cases[] = {
        layout(7, 5, 50, 8),
        layout(7, 5, 51, 8, 0, true),
        layout(7, 5, 52, 8),
        layout(7, 5, 50, 10, 1),
        layout(7, 5, 51, 10, 2, true),
        layout(7, 5, 50, 10, 0),
        layout(7, 5, 50, 12, 1),
        layout(7, 5, 51, 12, 0, true),
        layout(7, 5, 50, 16),
        layout(7, 5, 51, 16, 0, true),
        layout(7, 5, 52, 16),
        layout(7, 5, 6, 8),
        layout(7, 5, 1, 10, 1),
        layout(7, 5, 6, 16, 0, true),
    };
    for (const Layout& l : cases) {
        for (const PrPixelFormat format : {k8, k16}) {
            SCOPED_TRACE(testing::Message() << int(l.descriptor) << " " << int(l.bitDepth) << "-bit packing "
                                            << l.packing << (l.bigEndian ? " BE" : " LE") << (format == k16 ? " Bgra" : " bgra"));
            // The seed comes from descriptor and depth only, so both pixel formats are checked
            // with the same seed. Descriptor 50 at 8 bits gives 50 * 31 + 8 = 1558.
            expectImported(l, fixture::randomSamples(l, l.descriptor * 31 + l.bitDepth), format);
        }
    }
}

TEST_F(PremiereImport, PixelMappingOfTheSpecialValues) {
    // A, B, G, R = 10, 20, 30, 40 becomes B 20, G 30, R 40, A 10.
    const Layout abgr = layout(1, 1, 52, 8);
    imFileInfoRec8 info{};
    pr::Frame f;
    pr::FileId id = openAndDescribe(write(abgr, {10, 20, 30, 40}, {}, "abgr.dpx"), &info);
    ASSERT_EQ(imNoErr, frame(id, 1, 1, k8, &f));
    // The frame holds B, G, R, A, so the file's first sample, the alpha, must come out last.
    EXPECT_EQ(f.pixels, (std::vector<uint16_t>{20, 30, 40, 10}));
    // 16-bit R, G, B = 65535, 32768, 1 becomes B 0, G 16384, R 32768 and a full alpha.
    const Layout rgb = layout(1, 1, 50, 16);
    id = openAndDescribe(write(rgb, {65535, 32768, 1}, {}, "rgb16.dpx"), &info);
    ASSERT_EQ(imNoErr, frame(id, 1, 1, k16, &f));
    // The values are cut, not rounded: 1 * 32768 / 65535 is just above 0.5 and must give 0, where
    // rounding would give 1. The top value 65535 must still reach exactly 32768.
    EXPECT_EQ(f.pixels, (std::vector<uint16_t>{0, 16384, 32768, 32768}));
    // A 12-bit file asked for 'bgra' comes through 8-bit samples: 0xABC reads 0xAB.
    const Layout twelve = layout(1, 1, 50, 12, 1);
    id = openAndDescribe(write(twelve, {0xABC, 0x001, 0xFFF}, {}, "twelve.dpx"), &info);
    ASSERT_EQ(imNoErr, frame(id, 1, 1, k8, &f));
    // Each sample loses its low four bits: 0x001 becomes 0x00 and 0xFFF becomes 0xFF. The red 0xAB
    // stands third because blue comes first.
    EXPECT_EQ(f.pixels, (std::vector<uint16_t>{0xFF, 0x00, 0xAB, 255}));
}

// File row 0 is the top of the picture: the host frame's last memory row.
TEST_F(PremiereImport, FileRowZeroLandsInTheLastMemoryRow) {
    // With a single component the blue, green and red of a pixel carry the same sample, so
    // checking value 0 is enough to follow a row.
    const Layout l = layout(1, 3, 6, 8);
    imFileInfoRec8 info{};
    const pr::FileId id = openAndDescribe(write(l, {11, 22, 33}), &info);
    pr::Frame f;
    ASSERT_EQ(imNoErr, frame(id, 1, 3, k8, &f));
    // pr::Frame is in picture order, built from memory row height - 1 - y.
    EXPECT_EQ(f.at(0, 0, 0), 11);
    // With three rows, picture row 2 comes from memory row 3 - 1 - 2 = 0, and picture row 0 from
    // memory row 2.
    EXPECT_EQ(f.at(0, 2, 0), 33);
}

// 2500 rows decode in three bands (0-1023, 1024-2047, 2048-2499); every row
// lands in its place across the band edges, big-endian 16-bit on the whole
// rows route and 10-bit on the row tasks.
TEST_F(PremiereImport, TallFramesAcrossTheBands) {
    // The last band has 2500 - 2048 = 452 rows, so code that takes each band to be 1024 rows high
    // would fail here.
    for (const Layout& l : {layout(3, 2500, 50, 16, 0, true), layout(3, 2500, 51, 10, 1)}) {
        expectImported(l, fixture::randomSamples(l, 2500 + l.bitDepth), k16);
    }
}

TEST_F(PremiereImport, AFrameOfAnotherSizeIsRefused) {
    const Layout l = layout(6, 4, 51, 8);
    imFileInfoRec8 info{};
    const pr::FileId id = openAndDescribe(write(l, fixture::rampSamples(l)), &info);
    // Double and half size, one row too many, one column too few, zero and negative: the importer
    // does no scaling, so just the exact size is accepted.
    const std::pair<int32_t, int32_t> sizes[] = {{12, 8}, {3, 2}, {6, 5}, {5, 4}, {0, 4}, {-6, 4}};
    for (const auto& [w, h] : sizes) {
        pr::Frame f;
        EXPECT_EQ(imFrameErr, frame(id, w, h, k8, &f)) << w << " x " << h;
    }
    pr::Frame f;
    // The same id must still deliver after six refusals, so a refused request may not spoil the
    // file's state.
    EXPECT_EQ(imNoErr, frame(id, 6, 4, k8, &f));
}

TEST_F(PremiereImport, LayoutsItCannotCopyAndOtherPixelFormats) {
    // All of these are described without error, and only the frame request refuses them.
    // Descriptor 153 at 8 bits even reports a 32-bit depth with alpha when described, so a good
    // description does not promise a frame.
    const Layout cases[] = {
        layout(4, 2, 100, 8), layout(4, 2, 101, 8), layout(4, 2, 102, 10, 1), layout(4, 2, 103, 8),
        layout(4, 2, 150, 8), layout(4, 2, 153, 8),  layout(4, 2, 156, 16),   layout(4, 2, 151, 8),
        layout(4, 2, 0, 8),   layout(4, 2, 7, 10, 1), layout(4, 2, 9, 8),  // user defined, colour difference, composite
    };
    for (const Layout& l : cases) {
        imFileInfoRec8 info{};
        const pr::FileId id = openAndDescribe(write(l, fixture::rampSamples(l)), &info);
        pr::Frame f;
        EXPECT_EQ(imFrameErr, frame(id, 4, 2, k8, &f)) << int(l.descriptor);
        EXPECT_EQ(imFrameErr, frame(id, 4, 2, k16, &f)) << int(l.descriptor);
    }
    const Layout rgb = layout(4, 2, 50, 8);
    imFileInfoRec8 info{};
    const pr::FileId id = openAndDescribe(write(rgb, fixture::rampSamples(rgb)), &info);
    pr::Frame f;
    // The file itself can be copied; the request fails because the importer lists just the two
    // BGRA formats.
    EXPECT_EQ(imFrameErr, frame(id, 4, 2, PR_PIXEL_FORMAT('a', 'r', 'g', 'b'), &f));
}

TEST_F(PremiereImport, FailuresOnTheWayToAFrame) {
    const Layout l = layout(8, 8, 50, 10, 1);
    const std::string path = write(l, fixture::rampSamples(l));
    imFileInfoRec8 info{};
    pr::FileId id = openAndDescribe(path, &info);
    pr::Frame f;
    // Each fault is lifted before the next is set, so every refusal has one cause.
    host->faults().failCreatePPix = true;
    EXPECT_EQ(imFrameErr, frame(id, 8, 8, k16, &f));
    host->faults().failCreatePPix = false;
    // 64 pixels of three samples in two bytes each need 384 bytes. A limit of 383 refuses that
    // buffer and still lets smaller allocations through.
    host->memory().refuseAbove(8 * 8 * 3 * 2 - 1);  // the decode buffer
    EXPECT_EQ(imFrameErr, frame(id, 8, 8, k16, &f));
    host->memory().refuseAbove(SIZE_MAX);
    // The same file now delivers, so neither failure left anything behind that blocks a later
    // frame.
    EXPECT_EQ(imNoErr, frame(id, 8, 8, k16, &f));

    // A file cut short inside its image data is refused when described, and
    // its frames are refused too.
    std::vector<uint8_t> bytes = kestrix::test::readFile(path);
    // Three 10-bit samples fill one 32-bit word, so the image data takes 8 * 8 * 4 = 256 bytes,
    // and losing 40 bytes reaches into the last two rows.
    bytes.resize(bytes.size() - 40);
    prMALError described = imNoErr;
    // The separate name leaves the whole file at its path, which is opened again below.
    id = openAndDescribe(write(bytes, "cut.dpx"), &info, &described);
    EXPECT_EQ(imBadFile, described);
    EXPECT_EQ(imFrameErr, frame(id, 8, 8, k16, &f));
    EXPECT_EQ(imFrameErr, frame(id, 8, 8, k8, &f));

    // A file whose suites were not given: no frame creator.
    host->faults().missingSuites = {{kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion}};
    // Opened anew while the suite is missing. Describing does not need the frame creator and
    // succeeds; only the frame fails.
    id = openAndDescribe(path, &info);
    EXPECT_EQ(imFrameErr, frame(id, 8, 8, k16, &f));
    host->faults().missingSuites.clear();
}

TEST_F(PremiereImport, QuietAndReopen) {
    const Layout l = layout(3, 2, 50, 8);
    const std::vector<uint64_t> samples = fixture::randomSamples(l, 5);
    imFileInfoRec8 info{};
    const pr::FileId id = openAndDescribe(write(l, samples), &info);
    EXPECT_EQ(imNoErr, host->quietFile(id));
    EXPECT_EQ(host->fileRef(id), kPrClosedFileRef);
    // Quieting gives up the file handle but keeps the importer's private data.
    EXPECT_NE(host->privateData(id), nullptr);
    pr::Frame f;
    EXPECT_EQ(imFrameErr, frame(id, 3, 2, k8, &f));  // no file to read
    ASSERT_EQ(imNoErr, host->reopenFile(id));
    // No second getInfo comes between: after reopening, the kept data must be enough to deliver
    // the frame.
    ASSERT_EQ(imNoErr, frame(id, 3, 2, k8, &f));
    expectFrame(f, l, samples, k8);
}

// ---- time information and the properties line ----

TEST_F(PremiereImport, TimeInformationFromTheHeader) {
    const Layout l = layout(2, 2, 50, 8);
    const std::string slate(100, 's');
    const std::string path = write(l, fixture::rampSamples(l), [&](dpx::HeaderRecord& h) {
        // Each byte of the time code holds two decimal digits, so 0x01020304 reads 01:02:03:04.
        h.timeCode = 0x01020304;
        // Copied raw so that all 100 bytes are text. A reader that looks for a terminator would
        // run on into the next header field.
        std::memcpy(h.slateInfo, slate.data(), slate.size());  // full: no terminator
        std::memset(h.project, 'p', sizeof h.project);
        h.frameRate = 24.0f;
    });
    imFileInfoRec8 info{};
    const pr::FileId id = openAndDescribe(path, &info);
    pr::TimeInfo time;
    ASSERT_EQ(imNoErr, host->timeInfo(id, &time));
    EXPECT_EQ(time.orgtime, "01:02:03:04");
    EXPECT_EQ(time.orgScale, 24000);
    EXPECT_EQ(time.logcomment, std::string(200, 'p'));
    // The reel name is cut to 39 of the slate's 100 characters, while the 200 characters of the
    // project name come through whole.
    EXPECT_EQ(time.orgreel, std::string(39, 's'));
}

TEST_F(PremiereImport, DropFrameUndefinedAndUnreadableTimeCodes) {
    const Layout l = layout(2, 2, 50, 8);
    imFileInfoRec8 info{};
    pr::TimeInfo time;
    pr::FileId id = openAndDescribe(write(l, fixture::rampSamples(l), [](dpx::HeaderRecord& h) {
        // The last byte becomes 0x69. Without the flag 0x40 it is 0x29, frame 29, and the flag
        // shows as the semicolon before the frames.
        h.timeCode = 0x00595929 | 0x40;  // drop frame
        dpx::setTextField(h.project, "Caf\xE9");  // ISO 8859-1
    }, "drop.dpx"), &info);
    ASSERT_EQ(imNoErr, host->timeInfo(id, &time));
    EXPECT_EQ(time.orgtime, "00:59:59;29");
    EXPECT_EQ(time.logcomment, "Caf\xC3\xA9");  // as UTF-8

    id = openAndDescribe(write(l, fixture::rampSamples(l), {}, "undefined.dpx"), &info);
    EXPECT_EQ(imNoTimecode, host->timeInfo(id, &time));
    // An undefined code is all ones, so it also has the drop-frame bit set, yet the text keeps its
    // colons. The record was last filled with 00:59:59;29, so this also shows that it is written
    // despite the error code.
    EXPECT_EQ(time.orgtime, "FF:FF:FF:FF");
    EXPECT_EQ(time.orgSampleSize, 1000);

    EXPECT_EQ(imNoErr, host->quietFile(id));
    EXPECT_EQ(imFrameErr, host->timeInfo(id, &time));  // no file to read
}

TEST_F(PremiereImport, PropertiesLineOnlyWhenItFits) {
    // The text "10-bit, Packed, Little Endian" has 29 characters and needs a terminator: a buffer
    // of 30 takes it and one of 29 does not. When it does not fit nothing is written, not even a
    // shortened line.
    const struct {
        Layout l;
        int32_t buffer;
        bool written;
        const char* text;
    } cases[] = {
        {layout(3, 1, 50, 10, 0), 256, true, "10-bit, Packed, Little Endian"},
        {layout(3, 1, 50, 10, 1, true), 256, true, "10-bit, Fill Method A, Big Endian"},
        {layout(3, 1, 51, 16, 0, true), 256, true, "16-bit, Packed, Big Endian"},
        {layout(3, 1, 50, 10, 0), 10, false, ""},
        {layout(3, 1, 50, 10, 0), 29, false, ""},
        {layout(3, 1, 50, 10, 0), 30, true, "10-bit, Packed, Little Endian"},
        {layout(3, 1, 50, 10, 0), 0, false, ""},
    };
    for (const auto& c : cases) {
        imFileInfoRec8 info{};
        const pr::FileId id = openAndDescribe(write(c.l, fixture::rampSamples(c.l)), &info);
        pr::AnalysisText text;
        // The call succeeds whether or not the text fits, so only the buffer tells the two cases
        // apart.
        EXPECT_EQ(imNoErr, host->analysis(id, c.buffer, &text));
        EXPECT_EQ(text.written, c.written) << c.buffer;
        EXPECT_EQ(text.text, c.text);
    }
}

// ---- copy, move and delete ----

TEST_F(PremiereImport, CopyMoveAndDelete) {
    const Layout l = layout(2, 2, 50, 8);
    const std::string source = write(l, fixture::rampSamples(l), {}, "a.dpx");
    const std::vector<uint8_t> bytes = kestrix::test::readFile(source);
    const std::string copy = dir.file("b.dpx");
    // The last argument chooses between copy (false) and move (true). These requests work on
    // paths, so no file is opened or described first.
    EXPECT_EQ(imNoErr, host->saveFile(source, copy, false));
    EXPECT_EQ(kestrix::test::readFile(copy), bytes);
    // A copy never replaces a file.
    kestrix::test::writeFile(copy, {1, 2, 3});
    EXPECT_EQ(imSaveErr, host->saveFile(source, copy, false));
    EXPECT_EQ(kestrix::test::readFile(copy), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(imSaveErr, host->saveFile(dir.file("missing.dpx"), dir.file("c.dpx"), false));

    const std::string moved = dir.file("moved.dpx");
    EXPECT_EQ(imNoErr, host->saveFile(source, moved, true));
    EXPECT_FALSE(std::filesystem::exists(source));
    EXPECT_EQ(kestrix::test::readFile(moved), bytes);
    // The move above took the source away, so moving it again must fail instead of reporting
    // success.
    EXPECT_EQ(imSaveErr, host->saveFile(source, dir.file("d.dpx"), true));

    EXPECT_EQ(imNoErr, host->deleteFile(moved));
    EXPECT_FALSE(std::filesystem::exists(moved));
    EXPECT_EQ(imDeleteErr, host->deleteFile(moved));
}

// The whole import as the application runs it.
TEST_F(PremiereImport, AWholeImportLeavesNothingBehind) {
    const Layout l = layout(33, 17, 51, 10, 1, true);
    const std::vector<uint64_t> samples = fixture::randomSamples(l, 77);
    // importFile runs the start-up and the later steps itself, so this test does not go through
    // openAndDescribe and leaves nothing in the list of open ids.
    const pr::ImportReport report = host->importFile(write(l, samples));
    EXPECT_TRUE(report.imported) << joined(report.problems);
    ASSERT_TRUE(report.hasFrame);
    // No format is requested here. A 10-bit file lists the 16-bit format first, and the frame must
    // arrive in it.
    expectFrame(report.frame, l, samples, k16);
    // The header has no time code, and the import must still count as done.
    EXPECT_EQ(report.timeInfoResult, imNoTimecode);
    EXPECT_EQ(report.analysis.text, "10-bit, Fill Method A, Big Endian");
}

}  // namespace
