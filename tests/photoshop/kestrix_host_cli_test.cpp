// kestrix-host photoshop open, as a person runs it.
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "hosts/common/png_file.h"
#include "plugin_common/host_range.h"
#include "tests/support/cli_help.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

namespace {

using kestrix::test::fixture::Layout;
using kestrix::test::run;
using kestrix::test::shellQuote;
using kestrix::test::TempDir;

// Runs the built kestrix-host as a shell command and judges it from outside: by its exit code, its
// printed text or JSON, and the files it leaves behind. A test writes its input into a fresh
// temporary directory, builds the argument string, passes it to openFile and compares the result
// with the samples it wrote or with ffmpeg's decode. No state passes from one run of the program
// to the next except through files named on the command line, such as the one given to --revert.
const std::string kTool = KESTRIX_BINARY_DIR "/bin/kestrix-host";
const std::string kPlugin = KESTRIX_BINARY_DIR "/bin/Kestrix.8bi";

// The arguments are pasted into the command line unchanged, so callers pass paths through
// shellQuote first. The return value is compared with the exit codes 0, 1 and 2.
int openFile(const std::string& arguments, std::string* output = nullptr) {
    return run(kTool + " photoshop open " + arguments, output);
}

// parse throws on text that is not one JSON value, so a stray line printed beside the report fails
// the test.
nlohmann::json jsonOf(const std::string& output) { return nlohmann::json::parse(output); }

// Writes a file of `layout` holding its ramp of samples; returns them.
std::vector<uint16_t> writeRamp(const std::string& path, const Layout& layout) {
    // The fixture works in 64-bit samples. Narrowing them to 16 bits on return keeps the values as
    // long as the layout's depth is 16 or less.
    const std::vector<uint64_t> ramp = kestrix::test::fixture::rampSamples(layout);
    kestrix::test::writeFile(path, kestrix::test::fixture::file(layout, ramp));
    return std::vector<uint16_t>(ramp.begin(), ramp.end());
}

// The samples of a PNG read back, one value each.
std::vector<uint16_t> valuesOf(const kestrix::png::Image& image) {
    // 8-bit and 16-bit images both come out as 16-bit values, so one comparison with the ramp
    // serves either depth.
    std::vector<uint16_t> values(image.sampleCount());
    for (size_t i = 0; i < values.size(); ++i) values[i] = image.sample(i);
    return values;
}

TEST(KestrixHostCli, JsonReportOfAnOpen) {
    TempDir dir;
    Layout f;
    f.width = 6;
    f.height = 300;
    f.descriptor = 51;
    f.bitDepth = 16;
    const std::string dpx = dir.file("a.dpx");
    writeRamp(dpx, f);
    std::string output;
    // Options stand before and after the path, so the parser has to take them in either place.
    ASSERT_EQ(openFile("--keys shift,ctrl " + shellQuote(dpx) + " --json --tile-height 100", &output), 0) << output;
    const nlohmann::json j = jsonOf(output);
    EXPECT_EQ(j["opened"], true);
    // One open makes five calls: filter file, read prepare, read start, read continue and read
    // finish.
    ASSERT_EQ(j["selectors"].size(), 5u);
    for (const auto& s : j["selectors"]) EXPECT_EQ(s["result"], 0);
    EXPECT_EQ(j["selectors"][0]["selector"], 17);
    EXPECT_EQ(j["width"], 6);
    EXPECT_EQ(j["height"], 300);
    EXPECT_EQ(j["depth"], 16);
    EXPECT_EQ(j["imageMode"], 11);
    EXPECT_EQ(j["planes"], 4);
    // Planes count from 0, so 3 is the fourth channel, made transparency by Shift. Matting is 1
    // because Control is held as well.
    EXPECT_EQ(j["transparencyPlane"], 3);
    EXPECT_EQ(j["transparencyMatting"], 1);
    // Bands are first and last row, both included: 300 rows at a tile height of 100 give three.
    EXPECT_EQ(j["bands"], nlohmann::json::parse("[[0,99],[100,199],[200,299]]"));
    // Progress pairs the first row of a band with the image height, so the list ends at 200 and
    // has no entry for 300 of 300.
    EXPECT_EQ(j["progress"], nlohmann::json::parse("[[0,300],[100,300],[200,300]]"));
    // The record is 32 bytes shown as 64 hex digits: 01 for transparency, 01 for premultiplied,
    // then 30 zero bytes.
    EXPECT_EQ(j["revertInfo"], "0101" + std::string(60, '0'));
    EXPECT_GT(j["xmpLength"].get<int>(), 2000);
    EXPECT_EQ(j["accounting"]["handlesOutstanding"], 0);
    EXPECT_EQ(j["accounting"]["buffersOutstanding"], 0);
    EXPECT_EQ(j["accounting"]["handlesLeftLocked"], 0);
    EXPECT_TRUE(j["problems"].empty());
}

TEST(KestrixHostCli, RevertStateFileMakesTheSecondOpenARevert) {
    TempDir dir;
    Layout f;
    f.descriptor = 51;
    const std::string dpx = dir.file("a.dpx");
    writeRamp(dpx, f);
    const std::string state = dir.file("state.bin");
    std::string output;
    // The state file does not exist before this run, which has to create it.
    ASSERT_EQ(openFile(shellQuote(dpx) + " --json --keys shift --revert " + shellQuote(state), &output), 0);
    EXPECT_EQ(jsonOf(output)["transparencyPlane"], 3);
    const std::vector<uint8_t> stored = kestrix::test::readFile(state);
    ASSERT_EQ(stored.size(), 32u);
    EXPECT_EQ(stored[0], 1);
    // No key is held this time, so plane 3 can come only from the stored state.
    ASSERT_EQ(openFile(shellQuote(dpx) + " --json --revert " + shellQuote(state), &output), 0);
    EXPECT_EQ(jsonOf(output)["transparencyPlane"], 3);
    EXPECT_EQ(kestrix::test::readFile(state), stored);
    // Without the state, no key held: an extra channel.
    ASSERT_EQ(openFile(shellQuote(dpx) + " --json", &output), 0);
    EXPECT_EQ(jsonOf(output)["transparencyPlane"], 0);
}

TEST(KestrixHostCli, PngAndXmpOfTheDocument) {
    TempDir dir;
    struct Case {
        uint8_t bitDepth, descriptor;
        int channels;
    };
    for (const Case c :
         {Case{8, 50, 3}, Case{16, 50, 3}, Case{8, 51, 4}, Case{16, 51, 4}, Case{8, 6, 1}, Case{16, 6, 1}}) {
        SCOPED_TRACE(::testing::Message() << int(c.bitDepth) << " " << int(c.descriptor));
        Layout f;
        f.width = 5;
        f.height = 3;
        f.bitDepth = c.bitDepth;
        f.descriptor = c.descriptor;
        const std::string dpx = dir.file("a.dpx");
        const std::vector<uint16_t> samples = writeRamp(dpx, f);
        const std::string png = dir.file("a.png"), xmp = dir.file("a.xmp");
        std::string output;
        ASSERT_EQ(openFile(shellQuote(dpx) + " --out " + shellQuote(png) + " --xmp " + shellQuote(xmp), &output), 0)
            << output;
        kestrix::png::Image image;
        ASSERT_TRUE(kestrix::png::read(png, image));
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.bitDepth, c.bitDepth);
        // 16-bit samples are expected after a trip through the host range and back. That range
        // ends at 32768, so 65536 file values cannot all return unchanged and the raw ramp would
        // be the wrong thing to compare with.
        std::vector<uint16_t> expected;
        for (uint16_t v : samples)
            expected.push_back(c.bitDepth == 16 ? kestrix::plugin::fromHost16(kestrix::plugin::toHost16(v)) : v);
        EXPECT_EQ(valuesOf(image), expected);
        const std::vector<uint8_t> packet = kestrix::test::readFile(xmp);
        // The packet opens with a begin attribute holding the UTF-8 byte order mark, the bytes EF
        // BB BF.
        const std::string head = "<?xpacket begin=\"\xEF\xBB\xBF\"";
        // The next line reads head.size() bytes from the packet, so a shorter one has to stop the
        // test here.
        ASSERT_GT(packet.size(), head.size());
        EXPECT_EQ(std::string(packet.begin(), packet.begin() + head.size()), head);
    }
}

// Exit code 0 means the document opened, 1 that a file or plug-in could not be used, and 2 that
// the command line itself was wrong.
TEST(KestrixHostCli, ExitCodes) {
    TempDir dir;
    Layout f;
    const std::string good = dir.file("good.dpx");
    writeRamp(good, f);
    const std::string bad = dir.file("bad.dpx");
    kestrix::test::writeFile(bad, {'N', 'O', 'P', 'E', 0, 0, 0, 0});
    std::string output;
    EXPECT_EQ(openFile(shellQuote(good) + " --plugin " + shellQuote(kPlugin), &output), 0) << output;
    EXPECT_EQ(openFile(shellQuote(bad), &output), 1);
    EXPECT_NE(output.find("filterFile returned -30501"), std::string::npos) << output;
    EXPECT_EQ(openFile(shellQuote(dir.file("missing.dpx")), &output), 1);
    EXPECT_EQ(openFile(shellQuote(good) + " --plugin " + shellQuote(dir.file("none.8bi")), &output), 1);
    // A revert file that cannot be read is a failure, not a usage error (nor a crash).
    std::filesystem::create_directory(dir.file("state"));
    EXPECT_EQ(openFile(shellQuote(good) + " --revert " + shellQuote(dir.file("state")), &output), 1) << output;
    EXPECT_NE(output.find("cannot read"), std::string::npos) << output;
    // From here on the command line is at fault: a key name that is not accepted, no path, a
    // negative tile height and no subcommand. The good file shows that the options alone cause the
    // 2.
    EXPECT_EQ(openFile(shellQuote(good) + " --keys alt", &output), 2);
    EXPECT_EQ(openFile("", &output), 2);
    EXPECT_EQ(openFile(shellQuote(good) + " --tile-height -3", &output), 2);
    EXPECT_EQ(run(kTool + " photoshop", &output), 2);
}

TEST(KestrixHostCli, DemoSamplesOpenAsFfmpegDecodesThem) {
    TempDir dir;
    std::string output;
    // The demo program writes the sample files, so the names in the table have to match the ones
    // it uses.
    ASSERT_EQ(run(KESTRIX_BINARY_DIR "/bin/kestrix-demo samples " + shellQuote(dir.path()), &output), 0) << output;
    // The depth is that of the opened document, not of the file: the 10-bit and 12-bit samples
    // both open as 16.
    struct Case {
        const char* name;
        int depth, planes, imageMode;
        const char* ffmpegFormat;
    };
    const Case cases[] = {{"rgb8", 8, 3, 3, "rgb24"},
                          {"rgb10-filled-a-be", 16, 3, 11, "rgb48le"},
                          {"rgba12-packed", 16, 4, 11, "rgba64le"},
                          {"luma16", 16, 1, 10, "gray16le"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dpx = dir.file(std::string(c.name) + ".dpx");
        const std::string png = dir.file(std::string(c.name) + ".png");
        ASSERT_EQ(openFile(shellQuote(dpx) + " --json --out " + shellQuote(png), &output), 0) << output;
        const nlohmann::json j = jsonOf(output);
        EXPECT_EQ(j["depth"], c.depth);
        EXPECT_EQ(j["planes"], c.planes);
        EXPECT_EQ(j["imageMode"], c.imageMode);
        // The written PNG holds fromHost16(toHost16(v)) of ffmpeg's decode.
        const std::vector<uint8_t> raw = kestrix::test::ffmpegDecode(dpx, c.ffmpegFormat, &output);
        // An empty decode would leave nothing to compare, so it stops the test and prints what the
        // decoder said.
        ASSERT_FALSE(raw.empty()) << output;
        kestrix::png::Image image;
        ASSERT_TRUE(kestrix::png::read(png, image));
        EXPECT_EQ(image.channels, c.planes);
        std::vector<uint16_t> expected;
        // The step is one sample in bytes, 1 or 2. The 16-bit formats asked of ffmpeg are
        // little-endian, so bytes 34 12 (hex) join to 0x1234.
        for (size_t i = 0; i < raw.size(); i += c.depth / 8) {
            uint16_t v = raw[i];
            if (c.depth == 16)
                v = kestrix::plugin::fromHost16(kestrix::plugin::toHost16(uint16_t(raw[i] | (raw[i + 1] << 8))));
            expected.push_back(v);
        }
        EXPECT_EQ(valuesOf(image), expected);
    }
}

// The program says its version, and its subcommands read alike at every level.
TEST(KestrixHostCli, VersionAndSubcommandDescriptions) {
    std::string output;
    EXPECT_EQ(run(kTool + " --version", &output), 0);
    EXPECT_EQ(output, "kestrix-host " KESTRIX_VERSION "\n");
    // The leading space belongs to the command line: the tool's path and the level are joined as
    // they stand.
    for (const char* level : {"", " photoshop"}) {
        EXPECT_EQ(run(kTool + level + " --help", &output), 0);
        const auto listed = kestrix::test::listedSubcommands(output);
        // With an empty list the loop below would pass without checking a description.
        EXPECT_FALSE(listed.empty()) << output;
        for (const auto& command : listed)
            EXPECT_EQ(kestrix::test::descriptionStyleFault(command.description), "")
                << "kestrix-host" << level << " " << command.name << ": " << command.description;
    }
}

}  // namespace
