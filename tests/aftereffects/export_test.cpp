// Frames the simulated After Effects renders, written by Kestrix.aex: the
// file's header, every sample at every setting, and how a frame fails.
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "plugin_common/host_range.h"
#include "sdk/aftereffects/ae_errors.h"
#include "tests/aftereffects/plugin_support.h"
#include "tests/support/testing.h"

namespace {

using namespace kestrix::test::aeplugin;
using kestrix::test::TempDir;

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// ok turns true only once the image has been decoded, so a test must check it before it relies on
// header or samples, which may be empty or half filled.
struct WrittenFile {
    dpx::HeaderRecord header;
    std::vector<uint16_t> samples;  // as UInt16
    bool ok = false;
};

// Opens the file, loads its header, then decodes the first element to 16-bit samples; a failure at
// any step leaves ok false.
WrittenFile readBack(const std::string& path) {
    WrittenFile f;
    InStream in;
    if (!in.open(path.c_str())) return f;
    dpx::Reader reader;
    reader.attachStream(&in);
    if (!reader.loadHeader()) return f;
    f.header = reader.header;
    // One 16-bit value for each component of each pixel: 7 x 3 in RGBA needs 84.
    f.samples.resize(size_t(reader.header.imageWidth()) * reader.header.imageHeight() *
                     size_t(reader.header.componentCount(0)));
    f.ok = reader.decodeImage(f.samples.data(), dpx::SampleType::UInt16, reader.header.elements[0].descriptor);
    reader.attachStream(nullptr);
    in.close();
    return f;
}

class Export : public PluginTest {
protected:
    // One frame written with an output record and depth code.
    ae::ExportReport write(const std::string& path, const std::vector<uint8_t>& record, A_short depthCode,
                           const ae::WorldImage& frame) {
        // The record goes in as earlier options, so the module itself has to take it over while
        // exportFrames drives the host's calls.
        ae::ExportOptions options;
        options.output.pathPattern = path;
        options.output.depth = depthCode;
        options.output.earlierOptions = record;
        options.frames = {frame};
        return host->exportFrames(options);
    }

    TempDir dir;
};

// Every bit depth, packing and byte order from RGB and RGBA worlds of 8 and 16
// bits: the header says what was chosen and every sample reads back.
TEST_F(Export, EverySettingWritesWhatTheWorldHolds) {
    load();
    // A new seed for each combination gives new pixels, so a file left at the shared path by the
    // previous round would not pass for this one's.
    uint32_t seed = 1;
    for (const uint8_t bits : {8, 10, 12, 16}) {
        for (const uint8_t packing : {0, 1, 2}) {
            for (const uint8_t bigEndian : {0, 1}) {
                for (const OutputDepth& o : kOutputDepths) {
                    SCOPED_TRACE(std::to_string(bits) + " bits, packing " + std::to_string(packing) +
                                 (bigEndian ? ", big" : ", little") + ", depth " + std::to_string(o.code));
                    const std::string path = dir.file("out.dpx");
                    // The odd width leaves rows that do not end on a 32-bit word: 7 RGBA pixels at
                    // 10 bits are 280 bits, or 8.75 words.
                    const ae::WorldImage frame = randomFrame(7, 3, o.depth, seed++);
                    const ae::ExportReport report = write(path, optionsRecord(bits, packing, bigEndian), o.code, frame);
                    ASSERT_TRUE(report.ok()) << joined(report.problems);
                    const WrittenFile f = readBack(path);
                    ASSERT_TRUE(f.ok);
                    const dpx::ElementRecord& e = f.header.elements[0];
                    // The magic number is compared as this machine reads it, so on a little-endian
                    // machine a big-endian file shows it swapped.
                    EXPECT_EQ(f.header.magic == dpx::kMagicSwapped, bigEndian != 0);
                    EXPECT_EQ(f.header.imageWidth(), 7u);
                    EXPECT_EQ(f.header.imageHeight(), 3u);
                    EXPECT_EQ(f.header.imageOrientation, 0);
                    EXPECT_EQ(e.descriptor, o.components == 4 ? 51 : 50);
                    EXPECT_EQ(e.bitDepth, bits);
                    // 8-bit and 16-bit samples leave no spare bits in a word, so the header says 0
                    // whatever packing the record holds.
                    EXPECT_EQ(e.packing, bits == 8 || bits == 16 ? 0 : packing);
                    EXPECT_EQ(e.transfer, 3);
                    EXPECT_EQ(e.colorimetric, 3);
                    EXPECT_EQ(e.encoding, 0);
                    EXPECT_EQ(e.dataSign, 0u);
                    // All ones is how DPX marks an undefined field.
                    EXPECT_EQ(e.lowData, 0xFFFFFFFFu);
                    EXPECT_EQ(e.highData, 0xFFFFFFFFu);
                    // In a float field the same all-ones pattern is a NaN, which equals nothing,
                    // itself included, so isnan is used instead of a comparison.
                    EXPECT_TRUE(std::isnan(e.lowQuantity) && std::isnan(e.highQuantity));
                    // Expected values are made in two steps: the samples at the file's bit depth
                    // first, then each widened to 16 bits, because readBack decodes to UInt16.
                    std::vector<uint32_t> expected = storedSamples(frame, o.components, bits);
                    for (uint32_t& v : expected) v = fixture::widen16(bits, v);  // as the reader gives them
                    EXPECT_EQ(std::vector<uint32_t>(f.samples.begin(), f.samples.end()), expected);
                }
            }
        }
    }
}

TEST_F(Export, TheHeaderCarriesTheOutputsFacts) {
    load();
    const std::string path = dir.file("facts.dpx");
    ae::ExportOptions options;
    options.output.pathPattern = path;
    options.output.depth = AEIO_Depth_32;
    options.output.hsf = {10, 11};
    // A_Fixed has 16 fraction bits: 25 << 16 is 1638400, and 1638400 / 65536 gives back 25.
    options.output.fps = A_Fixed(25) << 16;
    options.output.interlace.type = FIEL_Type_INTERLACED;
    options.frames = {randomFrame(4, 2, ae::WorldDepth::Bits8, 3)};
    const ae::ExportReport report = host->exportFrames(options);
    ASSERT_TRUE(report.ok()) << joined(report.problems);
    WrittenFile f = readBack(path);
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.header.pixelAspectRatio[0], 10u);
    EXPECT_EQ(f.header.pixelAspectRatio[1], 11u);
    EXPECT_EQ(f.header.frameRate, 25.0f);
    EXPECT_EQ(f.header.interlaced, 1);
    EXPECT_EQ(std::string(f.header.creator), "Kestrix for Adobe After Effects");
    // The name field has no terminator when the path fills it, so the length is bounded here and
    // the expected path is cut to the same size.
    EXPECT_EQ(std::string(f.header.fileName, strnlen(f.header.fileName, sizeof f.header.fileName)),
              path.substr(0, sizeof f.header.fileName));
    EXPECT_EQ(f.header.encryptKey, 0xFFFFFFFFu);
    // The default output: 10-bit packed, little-endian.
    EXPECT_EQ(f.header.elements[0].bitDepth, 10);
    EXPECT_EQ(f.header.elements[0].packing, 0);
    EXPECT_EQ(f.header.magic, dpx::kMagicMachine);
    EXPECT_EQ(report.options, optionsRecord(10, 0, 0));
    EXPECT_EQ(report.info.type, "Kestrix");
    EXPECT_EQ(report.info.subType, "10-bit\nPacked");

    // A rate the host does not give stays 24; a progressive output is not interlaced.
    options.output.fps.reset();
    options.output.interlace.type = FIEL_Type_FRAME_RENDERED;
    options.output.fps = A_Fixed(1965040);  // 29.97
    ASSERT_TRUE(host->exportFrames(options).ok());
    f = readBack(path);
    EXPECT_EQ(f.header.frameRate, float(1965040 / 65536.0));
    EXPECT_EQ(f.header.interlaced, 0);
    options.output.fps.reset();
    ASSERT_TRUE(host->exportFrames(options).ok());
    // The file before this one at the same path had another rate, so 24 cannot be a leftover.
    EXPECT_EQ(readBack(path).header.frameRate, 24.0f);
}

// Grey outputs render RGB worlds: the frame is written as RGB from a buffer
// of three samples a pixel.
TEST_F(Export, GreyOutputDepthsWriteRgb) {
    load();
    for (const auto& [code, depth] : {std::pair{A_short(AEIO_Depth_GRAY_8), ae::WorldDepth::Bits8},
                                      std::pair{A_short(AEIO_Depth_GRAY_16), ae::WorldDepth::Bits16}}) {
        SCOPED_TRACE(code);
        ae::AfterEffectsHost& h = *host;
        ae::OutSpec& out = h.newOutSpec(dir.file("grey.dpx"));
        out.depth = code;
        // With 16 bits stored, the reader has nothing to widen and the samples compare directly
        // with storedSample.
        h.attachOptions(out, optionsRecord(16, 0, 0));
        ASSERT_EQ(h.initOutputSpec(out), 0);
        const ae::WorldImage frame = randomFrame(9, 5, depth, 7);
        ASSERT_EQ(h.outputFrame(out, frame), 0);
        const WrittenFile f = readBack(dir.file("grey.dpx"));
        ASSERT_TRUE(f.ok);
        EXPECT_EQ(f.header.elements[0].descriptor, 50);
        ASSERT_EQ(f.samples.size(), 9u * 5u * 3u);
        // The last of the 135 samples is the blue of pixel (8, 4), so an extra alpha or grey
        // sample a pixel would move it.
        EXPECT_EQ(f.samples.back(), storedSample(frame.at(8, 4, ae::kBlue), depth, 16));
        h.disposeOutputOptions(out);
        EXPECT_TRUE(h.problems().empty()) << joined(h.problems());
    }
}

// A frame the module cannot write as the record says fails before any file is made.
TEST_F(Export, FramesThatCannotBeWrittenMakeNoFile) {
    ae::AfterEffectsHost& h = load();
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> record;  // none: the out-spec has no options
        ae::WorldDepth depth;
    } const cases[] = {
        {"float world", optionsRecord(10, 0, 0), ae::WorldDepth::Float32},
        {"no options record", std::nullopt, ae::WorldDepth::Bits8},
        {"no packing chosen", optionsRecord(10, 255, 0), ae::WorldDepth::Bits8},
        {"12-bit packing 3", optionsRecord(12, 3, 1), ae::WorldDepth::Bits16},
        {"placeholder depth", optionsRecord(111, 3, 0), ae::WorldDepth::Bits8},
        {"32-bit", optionsRecord(32, 0, 0), ae::WorldDepth::Bits16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".dpx");
        ae::OutSpec& out = h.newOutSpec(path);
        // initOutputSpec is not called in this test, so the record, or its absence, reaches
        // outputFrame just as the table gives it.
        if (c.record) h.attachOptions(out, *c.record);
        EXPECT_EQ(h.outputFrame(out, randomFrame(4, 2, c.depth, 1)), AEIO_Err_WRITE_FAILED);
        // The missing file shows that the world's depth and the record are checked before the file
        // is created.
        EXPECT_FALSE(exists(path));
        h.disposeOutputOptions(out);
    }
    EXPECT_TRUE(h.problems().empty()) << joined(h.problems());
}

// The size left on disk tells how far outputFrame came: the file is created, the 2048-byte header
// is written, and only then are the buffer and the iterate suite asked for.
TEST_F(Export, FailuresWhileWritingReportTheirCause) {
    ae::AfterEffectsHost& h = load();
    struct Case {
        const char* name;
        ae::HostFaults faults;
        A_Err result;
        long fileSize;  // -1: no file
    };
    std::vector<Case> cases;
    ae::HostFaults f;
    f.disk.failCreateFile = 1;
    cases.push_back({"file not created", f, AEIO_Err_WRITE_FAILED, -1});
    f = {};
    f.disk.writeLimit = 100;
    cases.push_back({"header not written", f, AEIO_Err_WRITE_FAILED, 100});
    f = {};
    // Ten bytes past the header, so the header succeeds and the image write is cut short at 2058
    // bytes.
    f.disk.writeLimit = 2048 + 10;
    cases.push_back({"image not written", f, AEIO_Err_WRITE_FAILED, 2058});
    f = {};
    f.memory.refuseDescription = "DPX Buffer";
    cases.push_back({"no buffer", f, AEIO_Err_WRITE_FAILED, 2048});
    f = {};
    // A buffer that is refused gives AEIO_Err_WRITE_FAILED, while one that cannot be locked gives
    // A_Err_ALLOC; both leave the finished header.
    f.memory.lockFailsDescription = "DPX Buffer";
    cases.push_back({"buffer not locked", f, A_Err_ALLOC, 2048});
    f = {};
    f.missingSuites = {"AEGP Iterate Suite"};
    cases.push_back({"no iterate suite", f, PF_Err_BAD_CALLBACK_PARAM, 2048});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(std::string(c.name) + ".dpx");
        ae::OutSpec& out = h.newOutSpec(path);
        out.depth = AEIO_Depth_24;
        ASSERT_EQ(h.initOutputSpec(out), 0);
        // The faults are limited to this one entry and set after initOutputSpec.
        c.faults.during = "AEIO_OutputFrame";
        h.setFaults(c.faults);
        EXPECT_EQ(h.outputFrame(out, randomFrame(6, 4, ae::WorldDepth::Bits8, 2)), c.result);
        // Cleared before the file is read back and the options are disposed, so neither runs under
        // the faults.
        h.clearFaults();
        if (c.fileSize < 0) EXPECT_FALSE(exists(path));
        else EXPECT_EQ(long(kestrix::test::readFile(path).size()), c.fileSize);
        h.disposeOutputOptions(out);
    }
    ae::OutSpec& nowhere = h.newOutSpec();
    ASSERT_EQ(h.initOutputSpec(nowhere), 0);
    EXPECT_EQ(h.outputFrame(nowhere, randomFrame(2, 2, ae::WorldDepth::Bits8, 1)), AEIO_Err_NO_FILE);
    ae::Verbiage info;
    EXPECT_EQ(h.getOutputInfo(nowhere, info), AEIO_Err_NO_FILE);
    h.disposeOutputOptions(nowhere);
    EXPECT_TRUE(h.problems().empty()) << joined(h.problems());
}

TEST_F(Export, OutputOptionsStartFromEarlierOnesAndSurviveAProject) {
    ae::AfterEffectsHost& h = load();
    std::vector<uint8_t> earlier = optionsRecord(12, 2, 1);
    earlier[40] = 0x99;  // bytes the module does not use come along too
    std::vector<uint8_t> longer = earlier;
    // 36 bytes of 0x77 follow the 64 of the record; none of them may turn up in the result.
    longer.resize(100, 0x77);
    const struct {
        std::vector<uint8_t> earlier;
        std::vector<uint8_t> record;
    } cases[] = {
        {earlier, earlier},
        {longer, earlier},                          // the first 64 bytes
        {{1, 8, 1, 1}, optionsRecord(8, 1, 1)},     // shorter: the rest zero
    };
    for (const auto& c : cases) {
        ae::ExportOptions options;
        options.output.pathPattern = dir.file("p.dpx");
        options.output.depth = AEIO_Depth_48;
        options.output.earlierOptions = c.earlier;
        // The options are flattened and restored on the way, so both the flat bytes and the
        // restored record are compared below.
        options.projectRoundTrip = true;
        options.frames = {randomFrame(3, 3, ae::WorldDepth::Bits16, 5)};
        const ae::ExportReport report = h.exportFrames(options);
        ASSERT_TRUE(report.ok()) << joined(report.problems);
        EXPECT_EQ(report.flatOptions, c.record);
        EXPECT_EQ(report.options, c.record);
    }
    // All three cases write p.dpx; the last one's 8 bits show that the 4-byte record also governs
    // the file.
    EXPECT_EQ(readBack(dir.file("p.dpx")).header.elements[0].bitDepth, 8);
}

// The text is the depth, a newline, then the packing and the byte order joined by a comma. Packing
// is named for 12 bits but not for 8 or 16, and little-endian is not named, so (8, 2, 0) ends
// right after the newline.
TEST_F(Export, OutputTextFollowsTheRecord) {
    ae::AfterEffectsHost& h = load();
    const struct {
        std::vector<uint8_t> record;
        const char* subType;
    } cases[] = {
        {optionsRecord(12, 1, 1), "12-bit\nFill Method A, Big Endian"},
        {optionsRecord(16, 2, 1), "16-bit\nBig Endian"},
        {optionsRecord(8, 2, 0), "8-bit\n"},
    };
    for (const auto& c : cases) {
        ae::OutSpec& out = h.newOutSpec(dir.file("t.dpx"));
        h.attachOptions(out, c.record);
        ASSERT_EQ(h.initOutputSpec(out), 0);
        ae::Verbiage info;
        ASSERT_EQ(h.getOutputInfo(out, info), 0);
        EXPECT_EQ(info.type, "Kestrix");
        EXPECT_EQ(info.subType, c.subType);
        h.disposeOutputOptions(out);
    }
}

}  // namespace
