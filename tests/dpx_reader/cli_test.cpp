// kestrix-dpx info and decode, run as a user runs them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <random>

#include "dpx/text_utf8.h"

#include "tests/dpx_reader/reader_support.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

using namespace kestrix::test::fixture;
using dpx::SampleType;

namespace {

// The build supplies the binary directory as a macro, so the tests run the tool that was built
// with them and not one found on the PATH.
const std::string kTool = std::string(KESTRIX_BINARY_DIR) + "/bin/kestrix-dpx";

// The arguments go on as one command line, which is why callers can add redirections such as 2>&1
// and why paths that might need it go through shellQuote. The tests read the return value as the
// tool's exit code.
int tool(const std::string& args, std::string* out = nullptr) {
    return kestrix::test::run(kTool + " " + args, out);
}

// What `decode PATH RAW ARGS` writes to RAW; empty, with a failure, when it fails.
std::vector<uint8_t> decodedRaw(const std::string& path, const std::string& raw, const std::string& args) {
    // The failure is recorded with EXPECT_EQ because a gtest ASSERT would have to return without a
    // value, which this function cannot do. A caller must therefore check the size of the result
    // before it reads from it: a failed decode comes back as an empty vector.
    std::string log;
    const int exit = tool("decode " + path + " " + raw + " " + args, &log);
    EXPECT_EQ(exit, 0) << args << ": " << log;
    return exit == 0 ? kestrix::test::readFile(raw) : std::vector<uint8_t>();
}

// A picture small enough to be quick, with odd and unequal sides so that swapped axes show up: 7
// by 5 pixels of three samples, 105 samples in all. Tests change the depth, packing or descriptor
// on their own copy.
Layout rgb10(bool big) {
    Layout l;
    l.bitDepth = 10;
    l.packing = 1;
    l.width = 7;
    l.height = 5;
    l.bigEndian = big;
    return l;
}

}  // namespace

// Runs once for a file of either byte order; apart from magic and byteOrder, the expected values
// are the same for both, so a field left unswapped fails here.
TEST(CliInfo, PrintsEveryFieldAsJson) {
    kestrix::test::TempDir dir;
    for (bool big : {false, true}) {
        const Layout l = rgb10(big);
        const auto data = elementData(l, randomSamples(l, 1));
        dpx::HeaderRecord h = header(l, data.size());
        // The literal is longer than 100 characters, so the copy fills the field and leaves no NUL
        // in it. A reader that looked for a terminator would run on into the next field, and the
        // size check of 100 below would fail.
        std::memcpy(h.creator, "a creator that fills all 100 bytes of its field, with no terminator at all, "
                               "so the JSON text must stop at the field's end.", 100);
        // Four different bytes, so the text shows their order as well as their values: 0x01020304
        // must print as 01:02:03:04.
        h.timeCode = 0x01020304;
        std::memcpy(h.filmManufacturerId, "KD", 2);
        const std::string path = dir.file("info.dpx");
        kestrix::test::writeFile(path, file(h, data));
        std::string out;
        // stderr is dropped to keep warnings or messages out of the text that is parsed as JSON.
        ASSERT_EQ(tool("info " + kestrix::test::shellQuote(path) + " 2>/dev/null", &out), 0);
        const auto j = nlohmann::json::parse(out);
        EXPECT_EQ(j["magic"], h.magic);
        EXPECT_EQ(j["byteOrder"], big ? "big" : "little");
        EXPECT_EQ(j["imageWidth"], 7);
        EXPECT_EQ(j["imageHeight"], 5);
        EXPECT_EQ(j["elementCount"], 1);
        EXPECT_EQ(j["creator"].get<std::string>().size(), 100u);
        EXPECT_EQ(j["timeCodeText"], "01:02:03:04");
        // The test does not set the user bits, so this is the undefined value, all bits one, in
        // the same byte-by-byte form as the time code.
        EXPECT_EQ(j["userBitsText"], "FF:FF:FF:FF");
        // The manufacturer id supplies the first two characters of the edge code; the rest was not
        // set here, so the comparison stops after them.
        EXPECT_EQ(j["filmEdgeCodeText"].get<std::string>().substr(0, 2), "KD");
        // All eight element slots are listed although elementCount is 1. Slot 1 is unused, and its
        // descriptor shows as the undefined byte, 255.
        ASSERT_EQ(j["elements"].size(), 8u);
        EXPECT_EQ(j["elements"][0]["bitDepth"], 10);
        EXPECT_EQ(j["elements"][0]["packing"], 1);
        EXPECT_EQ(j["elements"][0]["dataOffset"], 2048);
        EXPECT_EQ(j["elements"][1]["descriptor"], 255);
        EXPECT_TRUE(j["gamma"].is_null());  // undefined: a NaN
        EXPECT_TRUE(j["elements"][0]["description"].is_string());
        // These fields are checked for presence alone. A field dropped from the output, or
        // renamed, fails here under its own name even where no value is compared.
        for (const char* field : {"imageOffset", "version", "fileSize", "dittoKey", "genericSize", "industrySize",
                                  "userSize", "fileName", "creationDate", "project", "copyright", "encryptKey",
                                  "imageOrientation", "numberOfElements", "pixelsPerLine", "linesPerElement",
                                  "xOffset", "yOffset", "xCenter", "yCenter", "xOriginalSize", "yOriginalSize",
                                  "sourceImageFileName", "sourceDate", "inputDevice", "inputDeviceSerialNumber",
                                  "border", "pixelAspectRatio", "xScannedSize", "yScannedSize", "filmType",
                                  "perfsOffset", "prefix", "count", "format", "framePosition", "sequenceLength",
                                  "heldCount", "frameRate", "shutterAngle", "frameId", "slateInfo", "timeCode",
                                  "userBits", "interlaced", "fieldNumber", "videoSignal", "padding",
                                  "horizontalSampleRate", "verticalSampleRate", "temporalFrameRate", "timeOffset",
                                  "blackLevel", "blackGain", "breakPoint", "whiteLevel", "integrationTimes"})
            EXPECT_TRUE(j.contains(field)) << field;
    }
}

// Text fields come out as UTF-8, each on its own: UTF-8 stays, any other
// text is ISO 8859-1, control characters become U+FFFD.
TEST(CliInfo, TextFieldsAreUtf8) {
    // The strings below are split after some hex escapes because a C++ \x escape takes in every
    // hex digit that follows: "\x1Bb" would be read as one escape, not as 0x1B and the letter b.
    kestrix::test::TempDir dir;
    const Layout l = rgb10(true);
    const auto data = elementData(l, randomSamples(l, 2));
    dpx::HeaderRecord h = header(l, data.size());
    h.setFileName("pl\xC3\xA5t_0001.dpx");
    // 0xE9 with nothing after it is not valid UTF-8, so the field is taken as ISO 8859-1, where it
    // is an e with an acute accent, C3 A9 in UTF-8.
    h.setProject("Caf\xE9");
    // The three control bytes 01, 1B and 7F each become U+FFFD, the bytes EF BF BD, while the tab
    // is kept.
    h.setCreator("a\x01\x1B" "b\x7F\tc");
    // C3 A5 alone would be valid UTF-8, but the E9 after it makes the field as a whole invalid.
    // The choice is made for the entire field, so all three bytes are converted singly: C3 to C3
    // 83, A5 to C2 A5, E9 to C3 A9.
    h.setSlateInfo("\xC3\xA5\xE9");
    // The edge code is spread over several header fields, and its last six bytes, E9 and 12345,
    // land in prefix. The text is checked both there and in the joined string, as the conversion
    // applies to either.
    h.setFilmEdgeCodeText("KODA01\xE9" "12345");
    const std::string path = dir.file("text.dpx");
    kestrix::test::writeFile(path, file(h, data));
    std::string out;
    ASSERT_EQ(tool("info " + kestrix::test::shellQuote(path) + " 2>/dev/null", &out), 0);
    nlohmann::json j;
    // The parser throws on a string that is not valid UTF-8, so this line also tests the encoding.
    // The variable is declared outside the macro because the checks below still need it.
    ASSERT_NO_THROW(j = nlohmann::json::parse(out)) << out;
    EXPECT_EQ(j["fileName"], "pl\xC3\xA5t_0001.dpx");
    EXPECT_EQ(j["project"], "Caf\xC3\xA9");
    EXPECT_EQ(j["creator"], "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD\tc");
    EXPECT_EQ(j["slateInfo"], "\xC3\x83\xC2\xA5\xC3\xA9");
    EXPECT_EQ(j["prefix"], "\xC3\xA9" "12345");
    EXPECT_EQ(j["filmEdgeCodeText"], "KODA01\xC3\xA9" "12345");
}

// Headers whose text fields hold any bytes, and files ffmpeg wrote (their
// image data lies over the film and television fields), give JSON that
// parses, each text field being its bytes as UTF-8.
TEST(CliInfo, AnyTextGivesJsonThatParses) {
    kestrix::test::TempDir dir;
    std::vector<std::string> paths;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int k = 0; k < 8; ++k) {
        const Layout l = rgb10(k % 2 == 1);
        const auto data = elementData(l, randomSamples(l, 3));
        dpx::HeaderRecord h = header(l, data.size());
        for (char* field : {h.fileName, h.creator, h.slateInfo, h.elements[0].description, h.format})
            for (int i = 0; i < 32; ++i) field[i] = static_cast<char>(rng() % 255 + 1);
        paths.push_back(dir.file("random" + std::to_string(k) + ".dpx"));
        kestrix::test::writeFile(paths.back(), file(h, data));
    }
    for (const char* format : {"rgba", "rgb48be", "gbrp10le"}) {
        // Eight bytes a pixel: four channels of 16 bits, as the rgba64le input format needs, so 37
        // by 11 pixels take 3256 bytes. Random content matters here, since part of it ends up
        // where the header's text fields would be.
        std::vector<uint8_t> raw(37 * 11 * 8);
        for (uint8_t& b : raw) b = static_cast<uint8_t>(rng());
        paths.push_back(dir.file(std::string("ffmpeg-") + format + ".dpx"));
        std::string log;
        ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(raw, 37, 11, "rgba64le", format, paths.back(), &log)) << log;
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // The expected text is worked out from the header as the library reads it back, not from
        // what was written, because the test does not know what bytes ffmpeg left in these fields.
        InStream in;
        ASSERT_TRUE(in.open(path.c_str()));
        dpx::HeaderRecord h;
        ASSERT_TRUE(h.readFrom(in));
        in.close();
        std::string out;
        ASSERT_EQ(tool("info " + kestrix::test::shellQuote(path) + " 2>/dev/null", &out), 0);
        nlohmann::json j;
        ASSERT_NO_THROW(j = nlohmann::json::parse(out));
        EXPECT_EQ(j["fileName"], dpx::textFieldUtf8(h.fileName));
        EXPECT_EQ(j["creator"], dpx::textFieldUtf8(h.creator));
        EXPECT_EQ(j["format"], dpx::textFieldUtf8(h.format));
        EXPECT_EQ(j["slateInfo"], dpx::textFieldUtf8(h.slateInfo));
        EXPECT_EQ(j["elements"][0]["description"], dpx::textFieldUtf8(h.elements[0].description));
        // This text is put together from several fields and has no fixed array behind it, so it is
        // converted by pointer and length and not with textFieldUtf8.
        const std::string edge = h.filmEdgeCodeText();
        EXPECT_EQ(j["filmEdgeCodeText"], dpx::textUtf8(edge.data(), edge.size()));
    }
}

// Files ffmpeg writes, small ones (shorter than the header) among them: their
// image data begin at 1664, over the film and television fields, which info
// shows undefined and rewrite does not copy. The offsets are what the file says.
TEST(CliInfo, FfmpegFilesHaveNoFilmOrTelevisionFields) {
    kestrix::test::TempDir dir;
    struct Case { int width, height; const char* format; };
    // The 5 by 1 rgb24 picture has 15 bytes of samples. Starting at 1664, they end far short of
    // 2048, so the reader has to accept a file smaller than the full header.
    for (const Case& c : {Case{37, 11, "rgb48be"}, Case{37, 11, "rgb24"}, Case{5, 1, "rgb24"}, Case{8, 8, "gbrp10le"}}) {
        SCOPED_TRACE(::testing::Message() << c.format << " " << c.width << "x" << c.height);
        std::mt19937 rng(c.width);
        // Six bytes a pixel, for the three 16-bit channels of rgb48le.
        std::vector<uint8_t> raw(size_t(c.width) * c.height * 6);
        for (uint8_t& b : raw) b = static_cast<uint8_t>(rng());
        const std::string path = dir.file("ffmpeg.dpx"), again = dir.file("again.dpx");
        std::string log;
        ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(raw, c.width, c.height, "rgb48le", c.format, path, &log)) << log;
        std::string out;
        ASSERT_EQ(tool("info " + kestrix::test::shellQuote(path) + " 2>&1", &out), 0) << out;
        const auto j = nlohmann::json::parse(out);
        EXPECT_EQ(j["imageOffset"], 1664);
        EXPECT_EQ(j["elements"][0]["dataOffset"], 1664);
        // Undefined takes a form to suit the field: all bits one for integers and the time code
        // text, null for floats, an empty string for text. The random image bytes at these
        // positions would almost surely give something else.
        EXPECT_EQ(j["timeCodeText"], "FF:FF:FF:FF");
        EXPECT_EQ(j["timeCode"], 0xFFFFFFFFu);
        EXPECT_TRUE(j["frameRate"].is_null());
        EXPECT_TRUE(j["temporalFrameRate"].is_null());
        EXPECT_EQ(j["slateInfo"], "");
        EXPECT_EQ(j["filmEdgeCodeText"], "");

        ASSERT_EQ(tool("rewrite " + kestrix::test::shellQuote(path) + " " + kestrix::test::shellQuote(again) +
                       " --bits 16 2>&1", &out), 0) << out;
        const std::vector<uint8_t> written = kestrix::test::readFile(again);
        // The rewritten file must hold a full header before its fields are read below; the input
        // may have been shorter than that.
        ASSERT_GE(written.size(), 2048u);
        InStream in;
        ASSERT_TRUE(in.open(again.c_str()));
        dpx::HeaderRecord h;
        ASSERT_TRUE(h.readFrom(in));
        in.close();
        // The rewrite moves the image data to 2048, behind the full header, so the film and
        // television fields exist in the new file. They must hold undefined values, not image
        // bytes carried over from the input.
        EXPECT_EQ(2048u, h.imageOffset);
        EXPECT_EQ(0xFFFFFFFFu, h.timeCode);
        EXPECT_EQ(0xFFFFFFFFu, h.framePosition);
        EXPECT_TRUE(std::isnan(h.frameRate));
        EXPECT_EQ(0, h.slateInfo[0]);
        EXPECT_EQ(0, h.format[0]);
    }
}

// Element 0 with data offset 0 decodes from imageOffset; info shows the 0.
TEST(CliInfo, DataOffsetZeroShowsAndDecodesFromImageOffset) {
    kestrix::test::TempDir dir;
    const Layout l = rgb10(false);
    const auto samples = randomSamples(l, 9);
    const std::string path = dir.file("zero.dpx"), raw = dir.file("out.raw");
    // The callback changes the header and leaves the samples where they were, at the imageOffset
    // of 2048. A decoder that took the 0 literally would read the header as pixels and fail the
    // comparison at the end.
    kestrix::test::writeFile(path, file(l, samples, [](dpx::HeaderRecord& h) { h.elements[0].dataOffset = 0; }));
    std::string out;
    ASSERT_EQ(tool("info " + kestrix::test::shellQuote(path) + " 2>&1", &out), 0) << out;
    const auto j = nlohmann::json::parse(out);
    // info reports what the file stores and does not put in the offset that the decode ends up
    // using.
    EXPECT_EQ(j["elements"][0]["dataOffset"], 0);
    EXPECT_EQ(j["imageOffset"], 2048);
    ASSERT_EQ(tool("decode " + kestrix::test::shellQuote(path) + " " + kestrix::test::shellQuote(raw) + " 2>&1", &out),
              0) << out;
    EXPECT_EQ(kestrix::test::readFile(raw), expected(l, samples, SampleType::UInt16, whole(l)));
}

// A file that is not read is a refusal (1), as in every other subcommand, not a usage error.
TEST(CliInfo, NotADpxFile) {
    kestrix::test::TempDir dir;
    const std::string path = dir.file("text.dpx");
    // At 4096 bytes the file is longer than a header, so it is refused for its content and not for
    // its length.
    kestrix::test::writeFile(path, std::vector<uint8_t>(4096, 'x'));
    std::string out;
    EXPECT_EQ(tool("info " + kestrix::test::shellQuote(path) + " 2>&1", &out), 1);
    EXPECT_NE(out.find("not a DPX file"), std::string::npos);

    // A header cut short says so.
    const Layout l = rgb10(false);
    const auto whole = file(l, randomSamples(l, 1));
    // The magic number is intact and the file stops at byte 1000 of a 2048-byte header, which must
    // give a different message from the one above.
    kestrix::test::writeFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + 1000));
    EXPECT_EQ(tool("info " + kestrix::test::shellQuote(path) + " 2>&1", &out), 1);
    EXPECT_NE(out.find(": data past the end of the file"), std::string::npos) << out;
}

// The raw output is the library's decode of the region, byte for byte
// (with --scale raw where integers become floats).
TEST(CliDecode, RawMatchesLibrary) {
    kestrix::test::TempDir dir;
    for (bool big : {false, true}) {
        const Layout l = rgb10(big);
        const auto samples = randomSamples(l, 4);
        const std::string path = dir.file("in.dpx"), raw = dir.file("out.raw");
        kestrix::test::writeFile(path, file(l, samples));
        // A region is given by two opposite corners, both inside it, in either order: 5,3,1,1
        // means columns 1 to 5 and rows 1 to 3, and equals the Region {1, 1, 5, 3}. The last case
        // repeats the decode on several threads and must still leave the plain result in the file.
        struct Case {
            std::string args;
            SampleType type;
            dpx::Region region;
        } cases[] = {{"", SampleType::UInt16, whole(l)},
                     {"--type uint8 --threads 0", SampleType::UInt8, whole(l)},
                     {"--type float32 --scale raw --region 5,3,1,1", SampleType::Float32, {1, 1, 5, 3}},
                     {"--type uint32 --descriptor 50 --threads 4 --repeat 3", SampleType::UInt32, whole(l)}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args);
            std::string out;
            ASSERT_EQ(tool("decode " + path + " " + raw + " " + c.args, &out), 0) << out;
            EXPECT_EQ(kestrix::test::readFile(raw), expected(l, samples, c.type, c.region));
        }
    }
}

// decode gives the picture as seen, whatever orientation stores it.
TEST(CliDecode, OutputsThePictureSeen) {
    kestrix::test::TempDir dir;
    const Layout picture = rgb10(false);
    const auto samples = randomSamples(picture, 8);
    const std::string path = dir.file("in.dpx"), raw = dir.file("out.raw");
    for (uint16_t code : {1, 4, 6}) {
        SCOPED_TRACE(code);
        // The same picture is stored in a different order for each code, while the expected bytes
        // come from the picture itself. The region is counted on the picture as seen, so the tool
        // has to carry it over to the stored order.
        kestrix::test::writeFile(path, file(orientedLayout(picture, code), storedSamples(picture, code, samples)));
        std::string out;
        ASSERT_EQ(tool("decode " + path + " " + raw + " --region 1,1,6,3", &out), 0) << out;
        EXPECT_EQ(kestrix::test::readFile(raw), expected(picture, samples, SampleType::UInt16, {1, 1, 6, 3}));
    }
}

// PNG output, read back by ffmpeg.
TEST(CliDecode, PngOutput) {
    kestrix::test::TempDir dir;
    // The cases cover colour, colour with alpha, and grey. Each names the ffmpeg pixel format
    // whose layout equals the tool's raw output for that type, so the two can be compared byte for
    // byte.
    struct Case {
        uint8_t descriptor, depth;
        const char* type;
        const char* ffmpegFormat;
        SampleType sampleType;
    } cases[] = {{50, 10, "uint16", "rgb48le", SampleType::UInt16}, {51, 8, "uint8", "rgba", SampleType::UInt8},
                 {6, 16, "uint8", "gray", SampleType::UInt8}, {6, 12, "uint16", "gray16le", SampleType::UInt16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ffmpegFormat);
        Layout l;
        l.descriptor = c.descriptor;
        l.bitDepth = c.depth;
        l.packing = c.depth == 12 ? 1 : 0;
        l.width = 9;
        l.height = 4;
        const auto samples = randomSamples(l, 8);
        const std::string path = dir.file("in.dpx"), png = dir.file("out.png");
        kestrix::test::writeFile(path, file(l, samples));
        std::string log;
        ASSERT_EQ(tool("decode " + path + " " + png + " --type " + c.type, &log), 0) << log;
        // PNG stores 16-bit samples high byte first, while ffmpeg is asked for little-endian ones.
        // A PNG written without the swap would come back with its bytes exchanged and fail.
        EXPECT_EQ(kestrix::test::ffmpegDecode(png, c.ffmpegFormat, &log), expected(l, samples, c.sampleType, whole(l)))
            << log;
    }
}

// Exit codes: 1 for what the file refuses, 2 for what the command line alone gets wrong.
TEST(CliDecode, Failures) {
    kestrix::test::TempDir dir;
    const Layout l = rgb10(false);
    const std::string path = dir.file("in.dpx");
    kestrix::test::writeFile(path, file(l, randomSamples(l, 4)));
    const std::string notDpx = dir.file("x.dpx");
    // Zero bytes, more of them than a header needs: what gets refused is the magic number, not the
    // length.
    kestrix::test::writeFile(notDpx, std::vector<uint8_t>(3000, 0));
    Layout floats = rgb10(false);
    floats.bitDepth = 32;
    floats.packing = 0;
    const std::string floatPath = dir.file("f.dpx");
    // 0x3F000000 is 0.5 as a 32-bit float, given for all 105 samples.
    kestrix::test::writeFile(floatPath, file(floats, std::vector<uint64_t>(7 * 5 * 3, 0x3F000000)));
    // The capitals in the arguments stand for paths that are known only at run time and are filled
    // in below. OUT has no extension of its own, so a case picks the output format by what it
    // writes after it.
    const struct {
        const char* args;
        int exit;
    } cases[] = {
        {"decode /no/such/file.dpx", 1},
        {"decode NOTDPX", 1},
        {"decode IN --region 0,0,7,4", 1},   // column 7 is outside
        {"decode IN --region 1,2,3", 2},     // three corners
        {"decode IN --descriptor 51", 1},    // no such element
        {"decode IN --type int8", 2},
        {"decode IN OUT.png --type float32", 2},
        {"decode FLOAT OUT.png", 1},         // the element's floats need --type for a PNG
        {"decode IN OUT.tif", 2},
        {"decode IN OUT.raw --scale raw", 1},                 // integers to integers: nothing scaled
        {"decode FLOAT OUT.raw --type float64 --scale unit", 1},  // floats to floats
        {"decode IN OUT.raw --scale half", 2},
    };
    for (const auto& c : cases) {
        std::string args = c.args;
        SCOPED_TRACE(args);
        for (auto [key, value] : {std::pair<std::string, std::string>{"NOTDPX", notDpx}, {"IN", path},
                                  {"FLOAT", floatPath}, {"OUT", dir.file("out")}}) {
            // The first match is replaced, so a key may stand once in a case. The search is
            // case-sensitive, which keeps the lowercase command and option names out of it.
            const size_t at = args.find(key);
            if (at != std::string::npos) args.replace(at, key.size(), value);
        }
        std::string out;
        EXPECT_EQ(tool(args + " 2>&1", &out), c.exit) << out;
        // A refusal has to print something, and it must leave no output file behind, as the next
        // two checks show for both formats.
        EXPECT_FALSE(out.empty());
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.raw")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.png")));
    }
}

// Integer elements asked for as floating point give the 0-1 scale of their own
// depth, v / (2^bits - 1), at every depth; --scale raw gives the library's
// values (a 10-bit v as its 16-bit widening).
TEST(CliDecode, IntegersAsFloatsOnTheUnitScale) {
    kestrix::test::TempDir dir;
    for (uint8_t depth : {8, 10, 12, 16}) {
        SCOPED_TRACE(int(depth));
        Layout l = rgb10(true);
        l.bitDepth = depth;
        l.packing = 0;
        // The largest value at this depth, 1023 for 10 bits. It is the divisor of the unit scale,
        // so it must come out as exactly 1.
        const uint64_t max = (uint64_t(1) << depth) - 1;
        std::vector<uint64_t> samples = randomSamples(l, depth);
        // Random samples may miss both ends of the range, so the first two are set to them; the
        // check of ends below relies on these positions.
        samples[0] = 0;
        samples[1] = max;
        const std::string path = dir.file("in.dpx"), raw = dir.file("out.raw");
        kestrix::test::writeFile(path, file(l, samples));
        const std::vector<uint8_t> f32 = decodedRaw(path, raw, "--type float32");
        const std::vector<uint8_t> f64 = decodedRaw(path, raw, "--type float64");
        // 105 samples give 420 bytes as float32 and 840 as float64. The test has to stop here
        // after a failed decode, because the loop copies out of both buffers.
        ASSERT_EQ(f32.size(), samples.size() * 4);
        ASSERT_EQ(f64.size(), samples.size() * 8);
        for (size_t i = 0; i < samples.size(); ++i) {
            float x;
            double y;
            std::memcpy(&x, f32.data() + 4 * i, 4);
            std::memcpy(&y, f64.data() + 8 * i, 8);
            // The comparison is exact, with no tolerance: the tool must give the same rounded
            // quotient as one division at the output's precision. Going through the 16-bit
            // widening first could be off in the last bit.
            ASSERT_EQ(x, float(samples[i]) / float(max)) << "sample " << i;
            ASSERT_EQ(y, double(samples[i]) / double(max)) << "sample " << i;
        }
        float ends[2];
        std::memcpy(ends, f32.data(), 8);
        EXPECT_EQ(0.0f, ends[0]);
        EXPECT_EQ(1.0f, ends[1]);
        // Without the unit scale the floats are whole numbers on the library's integer scale, so
        // they match its own decode and not the quotients above.
        EXPECT_EQ(decodedRaw(path, raw, "--type float32 --scale raw"), expected(l, samples, SampleType::Float32, whole(l)));
    }
}

// Floating-point elements asked for as integers (raw or PNG) take the 0-1
// scale to the integer type's range, rounded and held to it.
TEST(CliDecode, FloatsAsIntegersFromTheUnitScale) {
    kestrix::test::TempDir dir;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The unit scale multiplies by the type's maximum and rounds: 0.5 gives 127.5 and so 128 in 8
    // bits, and 0.25 gives 16383.75 and so 16384 in 16. Values outside 0 to 1 are held to the
    // ends, and NaN becomes 0. With --scale raw nothing is multiplied: 1.5 is cut to 1, and 70000
    // is held to 65535.
    const struct {
        double x;
        uint8_t u8;
        uint16_t u16;
        uint32_t u32;
        uint16_t raw16;  // --scale raw: truncated
    } cases[] = {{0.0, 0, 0, 0, 0},
                 {1.0, 255, 65535, 0xFFFFFFFF, 1},
                 {0.5, 128, 32768, 0x80000000, 0},
                 {0.25, 64, 16384, 0x40000000, 0},
                 {1.0 / 255, 1, 257, 16843009, 0},
                 {1.5, 255, 65535, 0xFFFFFFFF, 1},
                 {-0.5, 0, 0, 0, 0},
                 {nan, 0, 0, 0, 0},
                 {-INFINITY, 0, 0, 0, 0},
                 {70000.0, 255, 65535, 0xFFFFFFFF, 65535}};
    const size_t n = std::size(cases);
    for (uint8_t depth : {32, 64}) {
        SCOPED_TRACE(int(depth));
        Layout l;
        l.descriptor = 6;
        l.bitDepth = depth;
        // One grey pixel for each case, in a single row. The height is left at the fixture's
        // default, and the size checks below count on that being one row.
        l.width = static_cast<uint32_t>(n);
        std::vector<uint64_t> samples;
        for (const auto& c : cases) {
            // The fixture takes samples as bit patterns in 64-bit integers. A float fills the
            // first four bytes, which are the low half on a little-endian host, and the rest must
            // be zero.
            uint64_t bits = 0;
            if (depth == 32) {
                const float f = static_cast<float>(c.x);
                std::memcpy(&bits, &f, 4);
            } else {
                std::memcpy(&bits, &c.x, 8);
            }
            samples.push_back(bits);
        }
        const std::string path = dir.file("in.dpx"), raw = dir.file("out.raw"), png = dir.file("out.png");
        kestrix::test::writeFile(path, file(l, samples));
        const std::vector<uint8_t> u8 = decodedRaw(path, raw, "--type uint8");
        const std::vector<uint8_t> u16 = decodedRaw(path, raw, "--type uint16");
        const std::vector<uint8_t> u32 = decodedRaw(path, raw, "--type uint32");
        std::string log;
        ASSERT_EQ(tool("decode " + path + " " + png + " --type uint16", &log), 0) << log;
        const std::vector<uint8_t> fromPng = kestrix::test::ffmpegDecode(png, "gray16le", &log);
        ASSERT_EQ(u8.size(), n);
        ASSERT_EQ(u16.size(), 2 * n);
        ASSERT_EQ(u32.size(), 4 * n);
        // The PNG takes the same conversion as the raw output, so one table of expected values
        // serves both.
        EXPECT_EQ(fromPng, u16) << log;
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(cases[i].x);
            uint16_t v16;
            uint32_t v32;
            std::memcpy(&v16, u16.data() + 2 * i, 2);
            std::memcpy(&v32, u32.data() + 4 * i, 4);
            EXPECT_EQ(cases[i].u8, u8[i]);
            EXPECT_EQ(cases[i].u16, v16);
            // At 8 and 16 bits the rounding hides the error in a float's 1/255, but the 32-bit
            // result, 16843009, needs more digits than a float holds. A double is precise enough,
            // so the check stays on for depth 64.
            if (depth == 64 || cases[i].x != 1.0 / 255) {  // a float's 1/255 is not exact
                EXPECT_EQ(cases[i].u32, v32);
            }
        }
        // --scale raw: the library's truncation, on the integer scale.
        const std::vector<uint8_t> raw16 = decodedRaw(path, raw, "--type uint16 --scale raw");
        ASSERT_EQ(raw16.size(), 2 * n);
        for (size_t i = 0; i < n; ++i) {
            uint16_t v;
            std::memcpy(&v, raw16.data() + 2 * i, 2);
            EXPECT_EQ(cases[i].raw16, v) << cases[i].x;
        }
    }
}

// decode never writes over its input, whatever the output is called, and
// leaves no temporary file.
TEST(CliDecode, NeverWritesItsInput) {
    kestrix::test::TempDir dir;
    const Layout l = rgb10(false);
    const std::vector<uint8_t> bytes = file(l, randomSamples(l, 4));
    const std::string path = dir.file("in.raw");  // a DPX file under a raw name
    kestrix::test::writeFile(path, bytes);
    // A hard link and a symbolic link have names that differ from the input's, so comparing paths
    // as text would not find them; the tool has to tell that the file itself is the same. The last
    // case spells the same path in another way.
    std::filesystem::create_hard_link(path, dir.file("link.raw"));
    std::filesystem::create_symlink(path, dir.file("sym.png"));
    for (const char* out : {"in.raw", "link.raw", "sym.png", "./in.raw"}) {
        SCOPED_TRACE(out);
        std::string log;
        EXPECT_EQ(tool("decode " + path + " " + dir.file(out) + " --type uint8 2>&1", &log), 1) << log;
        EXPECT_NE(log.find("is the input file"), std::string::npos) << log;
        // The input is compared after each attempt, since an error message alone would not show
        // that the file was left as it was.
        EXPECT_EQ(kestrix::test::readFile(path), bytes);
    }
    size_t entries = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) entries += e.path().empty() ? 0 : 1;
    // The three entries are the input and its two links. A temporary file left by a refused decode
    // would make a fourth.
    EXPECT_EQ(3u, entries);
}

// A file the reader refuses: the message gives the reader's reason, the exit
// code stays 1.
TEST(CliDecode, FailuresSayWhy) {
    kestrix::test::TempDir dir;
    const Layout l = rgb10(false);
    const auto data = elementData(l, randomSamples(l, 4));
    // The headers are altered one field at a time over the same image data, so each file has one
    // reason to be refused.
    dpx::HeaderRecord rle = header(l, data.size());
    rle.elements[0].encoding = 1;
    dpx::HeaderRecord oneBit = header(l, data.size());
    oneBit.elements[0].bitDepth = 1;
    std::vector<uint8_t> cut = file(header(l, data.size()), data);
    // Four bytes short, the header is whole and the image data are not, so the failure comes at
    // the decode. The 100-byte file fails earlier, at the header, with the same reason; the
    // decoding flag tells the two apart.
    cut.resize(cut.size() - 4);
    const std::vector<uint8_t> shortHeader(cut.begin(), cut.begin() + 100);
    dpx::HeaderRecord noOffset = header(l, data.size());  // data offset 0, imageOffset inside the header
    noOffset.elements[0].dataOffset = 0;
    noOffset.imageOffset = 100;
    struct Case {
        std::vector<uint8_t> bytes;
        const char* command;
        const char* reason;
        bool decoding;  // failed at the decode, not at the header
    } cases[] = {
        {file(rle, data), "decode", "run-length encoded", true},
        {file(rle, data), "rewrite", "run-length encoded", true},
        {file(oneBit, data), "decode", "unsupported bit depth or packing", true},
        {file(oneBit, data), "rewrite", "unsupported bit depth or packing", true},
        {cut, "decode", "data past the end of the file", true},
        {cut, "rewrite", "data past the end of the file", true},
        {shortHeader, "decode", "data past the end of the file", false},
        {shortHeader, "rewrite", "data past the end of the file", false},
        {file(noOffset, data), "decode", "no data offset past the header", true},
        {file(noOffset, data), "rewrite", "no data offset past the header", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + ": " + c.reason);
        const std::string path = dir.file("in.dpx");
        kestrix::test::writeFile(path, c.bytes);
        std::string args = std::string(c.command) + " " + kestrix::test::shellQuote(path);
        // rewrite needs an output path and a bit depth, while decode runs here without an output.
        // Both must report the same reason for the same file.
        if (std::string(c.command) == "rewrite") args += " " + kestrix::test::shellQuote(dir.file("out.dpx")) + " --bits 8";
        std::string out;
        EXPECT_EQ(tool(args + " 2>&1", &out), 1) << out;
        // The colon and space are part of the search, so the reason has to follow a prefix and not
        // merely occur somewhere in the text.
        EXPECT_NE(out.find(std::string(": ") + c.reason), std::string::npos) << out;
        // Checked both ways: the words must be there when the decode failed and must be absent
        // when the header could not be read.
        EXPECT_EQ(out.find("cannot decode") != std::string::npos, c.decoding) << out;
    }
}
