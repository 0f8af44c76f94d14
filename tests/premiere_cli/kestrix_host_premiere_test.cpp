// kestrix-host premiere import and export, as a person runs them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>

#include "hosts/common/png_file.h"
#include "plugin_common/host_range.h"
#include "tests/premiere/expected_pixels.h"
#include "tests/premiere/export_fixture.h"
#include "tests/support/cli_help.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/ffmpeg_samples.h"
#include "tests/support/testing.h"

namespace {

using kestrix::test::run;
using kestrix::test::shellQuote;
using kestrix::test::TempDir;
using kestrix::test::fixture::Layout;
namespace pt = kestrix::test::premiere;

// Runs the kestrix-host program through the shell and judges it by its exit code, its printed text
// or JSON, and the files it leaves behind. Import tests write a DPX ramp first and compare the
// reported facts, or the PNG made from the frame, with values worked out from the same samples.
// Export tests write a PNG first, export it, and read the DPX back with the library or with
// ffmpeg. The JSON tests also check the accounting, so a run that gives the right answer but
// leaves memory outstanding still fails.
const std::string kTool = KESTRIX_BINARY_DIR "/bin/kestrix-host";
const std::string kPlugin = KESTRIX_BINARY_DIR "/bin/Kestrix.prm";

// The arguments are pasted into a shell command as they are, so callers must quote every path.
// Returns the exit code.
int premiere(const std::string& arguments, std::string* output = nullptr) {
    return run(kTool + " premiere " + arguments, output);
}

// The whole text must be one JSON value; anything printed before or after it makes parse throw and
// fails the test.
nlohmann::json jsonOf(const std::string& output) { return nlohmann::json::parse(output); }

struct Sample {
    Layout layout;
    std::vector<uint64_t> samples;
};

// A file of `layout` holding its ramp; `edit` sets further header fields.
Sample writeRamp(const std::string& path, const Layout& layout, const kestrix::test::fixture::HeaderEdit& edit = {}) {
    // The samples are returned along with the layout so that a test can compute expected pixels
    // without reading the file again.
    Sample s{layout, kestrix::test::fixture::rampSamples(layout)};
    kestrix::test::writeFile(path, kestrix::test::fixture::file(layout, s.samples, edit));
    return s;
}

Layout layoutOf(uint32_t width, uint32_t height, uint8_t descriptor, uint8_t bitDepth, uint16_t packing = 0,
                bool bigEndian = false) {
    Layout l = kestrix::test::fixture::sized(width, height, bigEndian);
    l.descriptor = descriptor;
    l.bitDepth = bitDepth;
    l.packing = packing;
    return l;
}

kestrix::png::Image readPng(const std::string& path) {
    kestrix::png::Image image;
    // A failed read is recorded but does not stop the test; callers go on to assert the size
    // before they touch samples.
    EXPECT_TRUE(kestrix::png::read(path, image)) << path;
    return image;
}

// The leading space lets the result be appended directly to other options.
std::string seconds(const std::string& s) { return " --time " + s; }

// ---- exit codes ----

TEST(KestrixHostPremiere, ExitCodes) {
    TempDir dir;
    const std::string dpx = dir.file("a.dpx");
    writeRamp(dpx, layoutOf(5, 4, 50, 10, 1, true));
    const std::string png = dir.file("a.png");
    ASSERT_TRUE(kestrix::png::write(png, pt::picture(5, 4)));
    const std::string bad = dir.file("bad.dpx");
    // As long as a DPX header but without its magic number, so the file opens and is refused only
    // at imGetInfo8.
    kestrix::test::writeFile(bad, std::vector<uint8_t>(2048, 'x'));
    const std::string out = shellQuote(dir.file("out.dpx"));
    // The '#' characters give the place of the frame number; without them more than one frame is
    // refused, as a case below shows.
    const std::string seq = shellQuote(dir.file("out-##.dpx"));
    const std::string in = shellQuote(png) + " ";
    struct Case {
        std::string arguments;
        int exitCode;
        const char* says;  // on stderr or stdout; empty: nothing asked
    };
    // Three outcomes are told apart: 0 for success, 1 when the work itself fails, such as a
    // missing file or plug-in, and 2 when the command line or a setting is refused. A packing
    // disabled at 16 bits and an aspect ratio not on offer count as settings, so they give 2.
    const Case cases[] = {
        {"import " + shellQuote(dpx), 0, ""},
        {"import " + shellQuote(dpx) + " --format bgra --plugin " + shellQuote(kPlugin), 0, ""},
        {"import " + shellQuote(bad), 1, "imGetInfo8 failed: 2"},
        {"import " + shellQuote(dir.file("missing.dpx")), 1, "imOpenFile8 failed: 2"},
        {"import " + shellQuote(png), 1, "the importer reads no files named"},
        {"import " + shellQuote(dpx) + " --plugin " + shellQuote(dir.file("none.prm")), 1, ""},
        {"import " + shellQuote(dpx) + " --format rgba", 2, "--format"},
        {"import", 2, ""},
        {"export " + in + out, 0, ""},
        {"export " + in + seq + " --frames 3 --fps 29.97 --bits 12 --packing b --big-endian --alpha", 0, ""},
        {"export " + in + out + " --fps 12 --still-sequence --field-type 2 --par 40/33", 0, ""},
        {"export " + in + out + " --ticks-per-second 240000 --fps 23.976", 0, ""},
        {"export " + in + shellQuote(dir.file("no/such/folder/out.dpx")), 1, "returned 14"},
        {"export " + shellQuote(dir.file("missing.png")) + " " + out, 1, "cannot open"},
        {"export " + in + out + " --bits 16 --packing a", 2, "DPXPacking: the parameter is disabled"},
        {"export " + in + out + " --par 3/7", 2, "3/7 is not among the values offered"},
        {"export " + in + out + " --frames 2", 2, "'#' characters"},
        {"export " + in + out + " --bits 9", 2, "--bits"},
        {"export " + in + out + " --packing c", 2, "--packing"},
        {"export " + in + out + " --field-type 3", 2, "--field-type"},
        {"export " + in + out + " --fps 0.5", 2, "--fps 0.5"},
        {"export " + in + out + " --fps fast", 2, "--fps fast"},
        {"export " + in + out + seconds("-1"), 2, "--time -1"},
        {"export " + in + out + seconds("1.2.3"), 2, "--time 1.2.3"},
        {"export " + in + out + " --frames 0", 2, "--frames"},
        {"export " + in, 2, ""},
        {"", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string output;
        EXPECT_EQ(premiere(c.arguments, &output), c.exitCode) << output;
        // With no text to look for, the exit code alone decides.
        if (*c.says) {
            EXPECT_NE(output.find(c.says), std::string::npos) << output;
        }
    }
}

// ---- import ----

TEST(KestrixHostPremiere, ImportReportsTheFileAsTheImporterDescribesIt) {
    TempDir dir;
    struct Case {
        Layout layout;
        kestrix::test::fixture::HeaderEdit edit;
        const char* format;  // empty: the importer's first
        // The depth counts bits per pixel of the importer's first format, not of the file: 10-bit
        // RGB gives 3 * 16 = 48, 12-bit RGBA gives 4 * 16 = 64.
        int depth, alphaType, interpretation, fieldType, vidScale, timeResult;
        const char* subType;
        // In the importer's order of preference, which follows the file's depth: the 8-bit file
        // lists bgra first, the deeper ones Bgra.
        std::vector<std::string> pixelFormats;
        const char* orgtime;
        const char* analysis;
        // The first format in the list unless --format names another: the 12-bit case asks for
        // bgra and must get it although Bgra leads.
        const char* delivered;
    };
    // Fills in the fields that the other cases leave unset. Whether a case has this edit also
    // decides which project and reel texts are expected below.
    auto timed = [](dpx::HeaderRecord& h) {
        h.frameRate = 23.976f;
        h.setTimeCodeText("01:00:00:00");
        h.interlaced = 1;
        std::strcpy(h.project, "a project");
        std::strcpy(h.slateInfo, "reel 7");
    };
    const Case cases[] = {
        {layoutOf(7, 3, 50, 10, 1, true), timed, "", 48, 5, 2, 3, 23976, 0, "Bgra", {"Bgra", "bgra"}, "01:00:00:00",
         "10-bit, Fill Method A, Big Endian", "Bgra"},
        {layoutOf(4, 5, 51, 8), {}, "", 32, 1, 6, 0, 0, 12, "bgra", {"bgra", "Bgra"}, "FF:FF:FF:FF",
         "8-bit, Packed, Little Endian", "bgra"},
        {layoutOf(6, 2, 51, 12, 0), {}, "bgra", 64, 1, 6, 0, 0, 12, "Bgra", {"Bgra", "bgra"}, "FF:FF:FF:FF",
         "12-bit, Packed, Little Endian", "bgra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.analysis);
        const std::string dpx = dir.file("a.dpx");
        writeRamp(dpx, c.layout, c.edit);
        std::string output;
        const std::string format = *c.format ? std::string(" --format ") + c.format : "";
        ASSERT_EQ(premiere("import " + shellQuote(dpx) + format + " --json", &output), 0) << output;
        const nlohmann::json j = jsonOf(output);
        EXPECT_EQ(j["imported"], true);
        const nlohmann::json& info = j["info"];
        EXPECT_EQ(info["imageWidth"], c.layout.width);
        EXPECT_EQ(info["imageHeight"], c.layout.height);
        EXPECT_EQ(info["depth"], c.depth);
        EXPECT_EQ(info["subType"], c.subType);
        EXPECT_EQ(info["alphaType"], c.alphaType);
        EXPECT_EQ(info["interpretationUncertain"], c.interpretation);
        EXPECT_EQ(info["fieldType"], c.fieldType);
        EXPECT_EQ(info["isStill"], 1);
        // The rate is a fraction over vidSampleSize: 23976 / 1000 is 23.976 frames a second. A
        // file without a rate gives 0 over the same 1000.
        EXPECT_EQ(info["vidScale"], c.vidScale);
        EXPECT_EQ(info["vidSampleSize"], 1000);
        EXPECT_EQ(j["pixelFormats"], nlohmann::json(c.pixelFormats));
        // Without a time code the call returns 12 and the text is all FF; with one it returns 0.
        EXPECT_EQ(j["timeInfo"]["result"], c.timeResult);
        EXPECT_EQ(j["timeInfo"]["orgtime"], c.orgtime);
        EXPECT_EQ(j["timeInfo"]["orgScale"], c.vidScale);
        EXPECT_EQ(j["timeInfo"]["logcomment"], c.edit ? "a project" : "");
        EXPECT_EQ(j["timeInfo"]["orgreel"], c.edit ? "reel 7" : "");
        EXPECT_EQ(j["analysis"], c.analysis);
        EXPECT_EQ(j["sourceVideo"]["result"], 0);
        EXPECT_EQ(j["frame"]["pixelFormat"], c.delivered);
        EXPECT_EQ(j["frame"]["width"], c.layout.width);
        // A correct description is not enough: the run must also have given back its memory and
        // suites and closed its files.
        EXPECT_TRUE(j["problems"].empty()) << j["problems"];
        EXPECT_TRUE(j["accounting"]["memory"]["outstanding"].empty());
        EXPECT_EQ(j["accounting"]["memory"]["outstandingBytes"], 0);
        EXPECT_TRUE(j["accounting"]["suites"]["unreleased"].empty());
        EXPECT_EQ(j["accounting"]["files"]["open"], 0);
    }
}

TEST(KestrixHostPremiere, ImportFailureIsReportedInJson) {
    TempDir dir;
    // One component: described with three planes, but no frame can be made of it.
    const std::string dpx = dir.file("luma.dpx");
    writeRamp(dpx, layoutOf(3, 2, 7, 8));
    std::string output;
    ASSERT_EQ(premiere("import " + shellQuote(dpx) + " --json", &output), 1) << output;
    const nlohmann::json j = jsonOf(output);
    // The file is described but not delivered, so the program exits with 1 and still prints
    // complete JSON, in which the result of the failed call can be read.
    EXPECT_EQ(j["imported"], false);
    EXPECT_EQ(j["sourceVideo"]["result"], 99);
    // The key is left out altogether when there is no frame.
    EXPECT_FALSE(j.contains("frame"));
    // The failing path must free its memory just as the successful one does.
    EXPECT_TRUE(j["accounting"]["memory"]["outstanding"].empty());
}

// The PNG holds the frame top-down, R, G, B, A: 8-bit frames as they are,
// 16-bit frames brought back to the full range.
TEST(KestrixHostPremiere, ImportPngHoldsTheFrameSampleForSample) {
    TempDir dir;
    struct Case {
        Layout layout;
        const char* format;
        bool sixteen;
    };
    // An empty format takes the importer's first choice, and a named one forces the other depth,
    // so 8-bit files are also read into 16-bit frames and a 10-bit file into an 8-bit one.
    const Case cases[] = {
        {layoutOf(5, 3, 50, 8), "", false},
        {layoutOf(5, 3, 50, 8), "Bgra", true},
        {layoutOf(4, 6, 51, 8), "bgra", false},
        {layoutOf(6, 3, 50, 10, 1, true), "", true},
        {layoutOf(6, 3, 50, 10, 2), "bgra", false},
        {layoutOf(5, 4, 51, 12, 0), "Bgra", true},
        {layoutOf(3, 7, 50, 16, 0, true), "", true},
        {layoutOf(4, 2, 52, 16), "Bgra", true},
        {layoutOf(4, 2, 52, 8), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.layout.descriptor) << " " << int(c.layout.bitDepth) << " "
                                          << c.layout.packing << " " << c.format);
        const std::string dpx = dir.file("a.dpx"), png = dir.file("a.png");
        const Sample s = writeRamp(dpx, c.layout);
        const std::string format = *c.format ? std::string(" --format ") + c.format : "";
        std::string output;
        ASSERT_EQ(premiere("import " + shellQuote(dpx) + format + " --out " + shellQuote(png), &output), 0) << output;
        const kestrix::png::Image image = readPng(png);
        ASSERT_EQ(image.width, c.layout.width);
        ASSERT_EQ(image.height, c.layout.height);
        ASSERT_EQ(image.channels, 4);
        ASSERT_EQ(image.bitDepth, c.sixteen ? 16 : 8);
        // For each PNG channel, the place of the same channel in a BGRA pixel: red, channel 0, is
        // at 2 and blue, channel 2, is at 0.
        const int fromBgra[4] = {2, 1, 0, 3};
        for (size_t p = 0; p < size_t(c.layout.width) * c.layout.height; ++p) {
            // The same index serves the source samples and the PNG, because both run top-down from
            // the left.
            const std::array<uint16_t, 4> bgra = pt::expectedPixel(s.layout, s.samples, p, c.sixteen);
            for (int k = 0; k < 4; ++k) {
                const uint16_t v = bgra[size_t(fromBgra[k])];
                // The PNG must hold exactly what fromHost16 makes of the expected 16-bit value;
                // 8-bit values are compared unchanged.
                ASSERT_EQ(image.sample(p * 4 + size_t(k)), c.sixteen ? kestrix::plugin::fromHost16(v) : v)
                    << "pixel " << p << " channel " << k;
            }
        }
    }
}

// ---- export ----

TEST(KestrixHostPremiere, ExportWritesTheRenderedSamples) {
    TempDir dir;
    const kestrix::png::Image picture = pt::picture(9, 5);
    const std::string png = dir.file("in.png");
    ASSERT_TRUE(kestrix::png::write(png, picture));
    struct Case {
        int bits;
        const char* packing;  // empty: not given
        // The packing code expected in the header. Left out, it is 1 at 10 bits and 0 at 8 and 16
        // bits; packed, a and b give 0, 1 and 2.
        int packingWritten;
        bool bigEndian, alpha;
    };
    const Case cases[] = {
        {8, "", 0, false, false}, {8, "", 0, true, true},          {10, "", 1, false, false},
        {10, "packed", 0, true, true}, {10, "b", 2, false, true}, {12, "a", 1, true, false},
        {12, "packed", 0, false, true}, {16, "", 0, true, true},   {16, "", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " " << c.packing << (c.bigEndian ? " be" : " le")
                                          << (c.alpha ? " alpha" : ""));
        const std::string dpx = dir.file("out.dpx");
        std::string arguments = "export " + shellQuote(png) + " " + shellQuote(dpx) + " --bits " + std::to_string(c.bits);
        // The option is left out altogether for an empty packing, so that the program's own
        // default is tested.
        if (*c.packing) arguments += std::string(" --packing ") + c.packing;
        if (c.bigEndian) arguments += " --big-endian";
        if (c.alpha) arguments += " --alpha";
        std::string output;
        ASSERT_EQ(premiere(arguments, &output), 0) << output;
        const pt::Written w = pt::readBack(dpx);
        ASSERT_TRUE(w.ok);
        // The magic number shows the byte order: SDPX for big-endian files, the same letters
        // reversed for little-endian ones.
        EXPECT_EQ(std::string(w.bytes.begin(), w.bytes.begin() + 4), c.bigEndian ? "SDPX" : "XPDS");
        EXPECT_EQ(w.header.elements[0].bitDepth, c.bits);
        EXPECT_EQ(w.header.elements[0].packing, c.packingWritten);
        EXPECT_EQ(w.header.elements[0].descriptor, c.alpha ? 51 : 50);
        // The expected samples start from the source picture, not from anything the program
        // printed. Above 8 bits the frame has 16-bit samples, so 10 and 12 bits are reduced from
        // those.
        const kestrix::host::premiere::Frame frame = kestrix::host::premiere::frameFromPicture(
            picture, c.bits > 8 ? PrPixelFormat_BGRA_4444_16u : PrPixelFormat_BGRA_4444_8u, !c.alpha);
        EXPECT_EQ(pt::atDepth(w), pt::expectedSamples(frame, c.bits, c.alpha));
    }
}

// ffmpeg reads the 10-bit filled big-endian file the demo and the benchmarks write.
TEST(KestrixHostPremiere, ExportedFileDecodesInFfmpeg) {
    TempDir dir;
    const kestrix::png::Image picture = pt::picture(11, 7);
    const std::string png = dir.file("in.png"), dpx = dir.file("out.dpx");
    ASSERT_TRUE(kestrix::png::write(png, picture));
    std::string output;
    ASSERT_EQ(premiere("export " + shellQuote(png) + " " + shellQuote(dpx) + " --bits 10 --packing a --big-endian --alpha",
                       &output),
              0)
        << output;
    // The four components match --alpha in the command; with three, ffmpeg's output would not line
    // up with the expected samples.
    const std::vector<uint8_t> raw = kestrix::test::ffmpegDecode(dpx, kestrix::test::ffmpegSampleFormat(10, 4), &output);
    ASSERT_FALSE(raw.empty()) << output;
    const kestrix::host::premiere::Frame frame =
        kestrix::host::premiere::frameFromPicture(picture, PrPixelFormat_BGRA_4444_16u, false);
    // Both sides are flat lists of 11 * 7 * 4 = 308 samples, in the same order.
    EXPECT_EQ(kestrix::test::ffmpegSamples(10, 4, size_t(picture.width) * picture.height, raw),
              pt::expectedSamples(frame, 10, true));
}

TEST(KestrixHostPremiere, ExportTimeCodesFollowTheFrameRate) {
    TempDir dir;
    const std::string png = dir.file("in.png");
    ASSERT_TRUE(kestrix::png::write(png, pt::picture(4, 3, 8)));
    struct Case {
        std::string options;
        // The length of this list is also the number of files expected.
        std::vector<const char*> timeCodes;  // null: none written
        float frameRate;                     // 0: none written
        // Left empty where the file names are not checked.
        std::vector<int64_t> numbers;        // the frame numbers in the file names
    };
    // Times are turned into whole frames by rounding down. At 25 fps, 1.5 seconds is 37.5, so
    // frame 37, or 12 frames into second 1. At 29.97 fps, 60.06 seconds is frame 1800, whose label
    // ends in 02 because drop frame skips 00 and 01 at that minute. Frame 17982 starts minute ten,
    // where nothing is skipped.
    const Case cases[] = {
        {"--fps 29.97 --still-sequence" + seconds("3600") + " --frames 3",
         {"01:00:00;00", "01:00:00;01", "01:00:00;02"}, 30000.0f / 1001, {107892, 107893, 107894}},
        {"--fps 29.97" + seconds("60.06"), {"00:01:00;02"}, 30000.0f / 1001, {1800}},
        {"--fps 29.97" + seconds("599.9662"), {"00:09:59;29", "00:10:00;00"}, 30000.0f / 1001, {}},
        {"--fps 59.94" + seconds("60.06") + " --frames 2", {"00:01:00;04", "00:01:00;05"}, 60000.0f / 1001, {}},
        {"--fps 24" + seconds("3600"), {"01:00:00:00"}, 24.0f, {86400}},
        {"--fps 25 --still-sequence" + seconds("1.5") + " --frames 2", {"00:00:01:12", "00:00:01:13"}, 25.0f, {37, 38}},
        {"--fps 23.976 --ticks-per-second 240000" + seconds("3600"), {"00:59:56:09"}, 24000.0f / 1001, {}},
        {"--fps 12 --still-sequence --frames 2", {nullptr, nullptr}, 0.0f, {0, 1}},
        {seconds("2"), {"00:00:02:00"}, 24.0f, {48}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::string options = c.options;
        // Cases with several time codes need not repeat the count: the one at 599.9662 seconds
        // lists two and gets --frames 2 here.
        if (c.timeCodes.size() > 1 && options.find("--frames") == std::string::npos)
            options += " --frames " + std::to_string(c.timeCodes.size());
        std::string output;
        ASSERT_EQ(premiere("export " + shellQuote(png) + " " + shellQuote(dir.file("f-#.dpx")) + " " + options + " --json",
                           &output),
                  0)
            << output;
        const nlohmann::json j = jsonOf(output);
        ASSERT_EQ(j["files"].size(), c.timeCodes.size());
        for (size_t i = 0; i < c.timeCodes.size(); ++i) {
            const nlohmann::json& f = j["files"][i];
            EXPECT_EQ(f["result"], 0);
            // At 12 fps the report holds null for both time code and rate, though the files are
            // still written and numbered.
            if (c.timeCodes[i]) {
                EXPECT_EQ(f["timeCode"], c.timeCodes[i]);
            } else {
                EXPECT_TRUE(f["timeCode"].is_null()) << f["timeCode"];
            }
            if (c.frameRate > 0) {
                // Compared as float, the precision in which the expected rate is computed; as a
                // double, 30000 / 1001 would differ in its last digits.
                EXPECT_EQ(f["frameRate"].get<float>(), c.frameRate);
            } else {
                EXPECT_TRUE(f["frameRate"].is_null());
            }
            if (!c.numbers.empty()) {
                EXPECT_EQ(f["number"], c.numbers[i]);
                // The single '#' is a least width, not a limit: frame 107892 is written out in
                // full as f-107892.dpx.
                EXPECT_EQ(f["path"], dir.file("f-" + std::to_string(c.numbers[i]) + ".dpx"));
            }
            // The file on disk says the same.
            const pt::Written w = pt::readBack(f["path"].get<std::string>());
            ASSERT_TRUE(w.ok);
            if (c.timeCodes[i]) {
                // The header is read separately from the report, so a report that is right about a
                // wrong file does not pass.
                EXPECT_EQ(w.header.timeCodeText(), c.timeCodes[i]);
            }
        }
    }
}

TEST(KestrixHostPremiere, ExportReportsTheSettingsAsTheHostSeesThem) {
    TempDir dir;
    const std::string png = dir.file("in.png");
    ASSERT_TRUE(kestrix::png::write(png, pt::picture(160, 90, 8)));
    struct Case {
        std::string options;
        // The rate appears only with --still-sequence; otherwise the text says Single Frame, even
        // if --fps is given. At 12 fps the sequence is described with no rate at all.
        const char* video;
        const char* bitrate;
        // Kilobits of 1024 bits, rounded down: 1350000 bytes * 8 / 1024 = 10546.875 gives 10546.
        int64_t bitRate;
        std::vector<int> pixelAspect;
        int fieldType;
    };
    // The last case reaches the same 8099 another way: 12 fps at 16 bits moves as many bytes as 24
    // fps at 8 bits.
    const Case cases[] = {
        // 25 fps x 160 x 90 x 3 x 10 bits / 8 = 1350000 bytes a second: 10546 kilobits.
        {"--fps 25 --still-sequence", "160x90, 25 fps, No Alpha", "10-bit, Fill Method A", 10546, {1, 1}, 0},
        {"--fps 25", "160x90, Single Frame, No Alpha", "10-bit, Fill Method A", 10546, {1, 1}, 0},
        // 29.97 x 160 x 90 x 4 x 12 / 8 = 2589410 bytes a second: 20229 kilobits.
        {"--fps 29.97 --still-sequence --bits 12 --packing b --alpha --big-endian --par 10/11 --field-type 1",
         "160x90, 29.97 fps, Alpha", "12-bit, Fill Method B, Big Endian", 20229, {10, 11}, 1},
        // 24 fps x 160 x 90 x 3 bytes = 1036800, but in single precision the ticks of the
        // second and of the frame make 23.999998 fps: 1036799 bytes, 8099 kilobits.
        {"--bits 8 --par 2/1 --field-type 2", "160x90, Single Frame, No Alpha", "8-bit", 8099, {2, 1}, 2},
        {"--fps 12 --still-sequence --bits 16", "160x90, No Alpha", "16-bit", 8099, {1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        std::string output;
        ASSERT_EQ(premiere("export " + shellQuote(png) + " " + shellQuote(dir.file("o.dpx")) + " " + c.options + " --json",
                           &output),
                  0)
            << output;
        const nlohmann::json j = jsonOf(output);
        EXPECT_EQ(j["exported"], true);
        EXPECT_EQ(j["summary"]["video"], c.video);
        EXPECT_EQ(j["summary"]["audio"], "");
        EXPECT_EQ(j["summary"]["bitrate"], c.bitrate);
        EXPECT_EQ(j["outputSettings"]["width"], 160);
        EXPECT_EQ(j["outputSettings"]["height"], 90);
        EXPECT_EQ(j["outputSettings"]["bitrate"], c.bitRate);
        EXPECT_EQ(j["outputSettings"]["pixelAspect"], nlohmann::json(c.pixelAspect));
        EXPECT_EQ(j["outputSettings"]["fieldType"], c.fieldType);
        // No case gives --frames, so one file is written even for a still sequence.
        ASSERT_EQ(j["files"].size(), 1u);
        EXPECT_EQ(j["files"][0]["result"], 0);
        EXPECT_TRUE(j["problems"].empty()) << j["problems"];
        EXPECT_TRUE(j["accounting"]["memory"]["outstanding"].empty());
        EXPECT_TRUE(j["accounting"]["suites"]["unreleased"].empty());
        EXPECT_EQ(j["accounting"]["files"]["open"], 0);
        const pt::Written w = pt::readBack(dir.file("o.dpx"));
        ASSERT_TRUE(w.ok);
        // The ratio must reach the file as the pair that was chosen, 10 and 11 for 10/11, not as a
        // quotient.
        EXPECT_EQ(w.header.pixelAspectRatio[0], uint32_t(c.pixelAspect[0]));
        EXPECT_EQ(w.header.pixelAspectRatio[1], uint32_t(c.pixelAspect[1]));
        // The header keeps only whether there are fields: types 1 and 2 both give 1.
        EXPECT_EQ(w.header.interlaced, c.fieldType ? 1 : 0);
    }
}

TEST(KestrixHostPremiere, RefusedSettingIsNamedInJson) {
    TempDir dir;
    const std::string png = dir.file("in.png");
    ASSERT_TRUE(kestrix::png::write(png, pt::picture(4, 4, 8)));
    std::string output;
    ASSERT_EQ(premiere("export " + shellQuote(png) + " " + shellQuote(dir.file("o.dpx")) + " --bits 8 --packing b --json",
                       &output),
              2);
    // A refusal also prints a message after the JSON, and both end up in output. Cutting after the
    // last closing brace leaves text that parse accepts.
    const nlohmann::json j = jsonOf(output.substr(0, output.rfind('}') + 1));
    EXPECT_EQ(j["refusedSetting"], "DPXPacking: the parameter is disabled");
    // The setting is refused before anything is exported, so no file is listed, and what was
    // allocated up to then must still be freed.
    EXPECT_TRUE(j["files"].empty());
    EXPECT_TRUE(j["accounting"]["memory"]["outstanding"].empty());
}

// The subcommands read alike at every level.
TEST(KestrixHostPremiere, SubcommandDescriptions) {
    std::string output;
    EXPECT_EQ(run(kTool + " premiere --help", &output), 0);
    const auto listed = kestrix::test::listedSubcommands(output);
    // Import and export. Checking the count first keeps the loop below from passing on an empty
    // list if the help text can no longer be split.
    ASSERT_EQ(listed.size(), 2u) << output;
    for (const auto& command : listed)
        EXPECT_EQ(kestrix::test::descriptionStyleFault(command.description), "") << command.name;
}

}  // namespace
