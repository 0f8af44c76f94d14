// kestrix-dpx info and decode, run as a user runs them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <random>

#include "dpx/text_utf8.h"

#include "tests/dpx_reader/reader_support.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

using namespace kestrix::test::fixture;
using dpx::SampleType;

namespace {

const std::string kTool = std::string(KESTRIX_BINARY_DIR) + "/bin/kestrix-dpx";

int tool(const std::string& args, std::string* out = nullptr) {
    return kestrix::test::run(kTool + " " + args, out);
}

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

TEST(CliInfo, PrintsEveryFieldAsJson) {
    kestrix::test::TempDir dir;
    for (bool big : {false, true}) {
        const Layout l = rgb10(big);
        const auto data = elementData(l, randomSamples(l, 1));
        dpx::HeaderRecord h = header(l, data.size());
        std::memcpy(h.creator, "a creator that fills all 100 bytes of its field, with no terminator at all, "
                               "so the JSON text must stop at the field's end.", 100);
        h.timeCode = 0x01020304;
        std::memcpy(h.filmManufacturerId, "KD", 2);
        const std::string path = dir.file("info.dpx");
        kestrix::test::writeFile(path, file(h, data));
        std::string out;
        ASSERT_EQ(tool("info " + kestrix::test::shellQuote(path) + " 2>/dev/null", &out), 0);
        const auto j = nlohmann::json::parse(out);
        EXPECT_EQ(j["magic"], h.magic);
        EXPECT_EQ(j["byteOrder"], big ? "big" : "little");
        EXPECT_EQ(j["imageWidth"], 7);
        EXPECT_EQ(j["imageHeight"], 5);
        EXPECT_EQ(j["elementCount"], 1);
        EXPECT_EQ(j["creator"].get<std::string>().size(), 100u);
        EXPECT_EQ(j["timeCodeText"], "01:02:03:04");
        EXPECT_EQ(j["userBitsText"], "FF:FF:FF:FF");
        EXPECT_EQ(j["filmEdgeCodeText"].get<std::string>().substr(0, 2), "KD");
        ASSERT_EQ(j["elements"].size(), 8u);
        EXPECT_EQ(j["elements"][0]["bitDepth"], 10);
        EXPECT_EQ(j["elements"][0]["packing"], 1);
        EXPECT_EQ(j["elements"][0]["dataOffset"], 2048);
        EXPECT_EQ(j["elements"][1]["descriptor"], 255);
        EXPECT_TRUE(j["gamma"].is_null());  // undefined: a NaN
        EXPECT_TRUE(j["elements"][0]["description"].is_string());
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
    kestrix::test::TempDir dir;
    const Layout l = rgb10(true);
    const auto data = elementData(l, randomSamples(l, 2));
    dpx::HeaderRecord h = header(l, data.size());
    h.setFileName("pl\xC3\xA5t_0001.dpx");
    h.setProject("Caf\xE9");
    h.setCreator("a\x01\x1B" "b\x7F\tc");
    h.setSlateInfo("\xC3\xA5\xE9");
    h.setFilmEdgeCodeText("KODA01\xE9" "12345");
    const std::string path = dir.file("text.dpx");
    kestrix::test::writeFile(path, file(h, data));
    std::string out;
    ASSERT_EQ(tool("info " + kestrix::test::shellQuote(path) + " 2>/dev/null", &out), 0);
    nlohmann::json j;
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
        std::vector<uint8_t> raw(37 * 11 * 8);
        for (uint8_t& b : raw) b = static_cast<uint8_t>(rng());
        paths.push_back(dir.file(std::string("ffmpeg-") + format + ".dpx"));
        std::string log;
        ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(raw, 37, 11, "rgba64le", format, paths.back(), &log)) << log;
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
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
        const std::string edge = h.filmEdgeCodeText();
        EXPECT_EQ(j["filmEdgeCodeText"], dpx::textUtf8(edge.data(), edge.size()));
    }
}

TEST(CliInfo, NotADpxFile) {
    kestrix::test::TempDir dir;
    const std::string path = dir.file("text.dpx");
    kestrix::test::writeFile(path, std::vector<uint8_t>(4096, 'x'));
    std::string out;
    EXPECT_EQ(tool("info " + kestrix::test::shellQuote(path) + " 2>&1", &out), 2);
    EXPECT_NE(out.find("not a DPX file"), std::string::npos);

    // A header cut short says so.
    const Layout l = rgb10(false);
    const auto whole = file(l, randomSamples(l, 1));
    kestrix::test::writeFile(path, std::vector<uint8_t>(whole.begin(), whole.begin() + 1000));
    EXPECT_EQ(tool("info " + kestrix::test::shellQuote(path) + " 2>&1", &out), 2);
    EXPECT_NE(out.find(": data past the end of the file"), std::string::npos) << out;
}

// The raw output is the library's decode of the region, byte for byte.
TEST(CliDecode, RawMatchesLibrary) {
    kestrix::test::TempDir dir;
    for (bool big : {false, true}) {
        const Layout l = rgb10(big);
        const auto samples = randomSamples(l, 4);
        const std::string path = dir.file("in.dpx"), raw = dir.file("out.raw");
        kestrix::test::writeFile(path, file(l, samples));
        struct Case {
            std::string args;
            SampleType type;
            dpx::Region region;
        } cases[] = {{"", SampleType::UInt16, whole(l)},
                     {"--type uint8 --threads 0", SampleType::UInt8, whole(l)},
                     {"--type float32 --region 5,3,1,1", SampleType::Float32, {1, 1, 5, 3}},
                     {"--type uint32 --descriptor 50 --threads 4 --repeat 3", SampleType::UInt32, whole(l)}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.args);
            std::string out;
            ASSERT_EQ(tool("decode " + path + " " + raw + " " + c.args, &out), 0) << out;
            EXPECT_EQ(kestrix::test::readFile(raw), expected(l, samples, c.type, c.region));
        }
    }
}

// PNG output, read back by ffmpeg.
TEST(CliDecode, PngOutput) {
    kestrix::test::TempDir dir;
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
        EXPECT_EQ(kestrix::test::ffmpegDecode(png, c.ffmpegFormat, &log), expected(l, samples, c.sampleType, whole(l)))
            << log;
    }
}

TEST(CliDecode, Failures) {
    kestrix::test::TempDir dir;
    const Layout l = rgb10(false);
    const std::string path = dir.file("in.dpx");
    kestrix::test::writeFile(path, file(l, randomSamples(l, 4)));
    const std::string notDpx = dir.file("x.dpx");
    kestrix::test::writeFile(notDpx, std::vector<uint8_t>(3000, 0));
    const char* cases[] = {
        "decode /no/such/file.dpx",
        "decode NOTDPX",
        "decode IN --region 0,0,7,4",          // column 7 is outside
        "decode IN --region 1,2,3",            // three corners
        "decode IN --descriptor 51",           // no such element
        "decode IN --type int8",
        "decode IN OUT.png --type float32",
        "decode IN OUT.tif",
    };
    for (std::string args : cases) {
        SCOPED_TRACE(args);
        for (auto [key, value] : {std::pair<std::string, std::string>{"NOTDPX", notDpx}, {"IN", path},
                                  {"OUT", dir.file("out")}}) {
            const size_t at = args.find(key);
            if (at != std::string::npos) args.replace(at, key.size(), value);
        }
        std::string out;
        EXPECT_EQ(tool(args + " 2>&1", &out), 1) << out;
        EXPECT_FALSE(out.empty());
    }
}

// A file the reader refuses: the message gives the reader's reason, the exit
// code stays 1.
TEST(CliDecode, FailuresSayWhy) {
    kestrix::test::TempDir dir;
    const Layout l = rgb10(false);
    const auto data = elementData(l, randomSamples(l, 4));
    dpx::HeaderRecord rle = header(l, data.size());
    rle.elements[0].encoding = 1;
    dpx::HeaderRecord oneBit = header(l, data.size());
    oneBit.elements[0].bitDepth = 1;
    std::vector<uint8_t> cut = file(header(l, data.size()), data);
    cut.resize(cut.size() - 4);
    const std::vector<uint8_t> shortHeader(cut.begin(), cut.begin() + 100);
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + ": " + c.reason);
        const std::string path = dir.file("in.dpx");
        kestrix::test::writeFile(path, c.bytes);
        std::string args = std::string(c.command) + " " + kestrix::test::shellQuote(path);
        if (std::string(c.command) == "rewrite") args += " " + kestrix::test::shellQuote(dir.file("out.dpx")) + " --bits 8";
        std::string out;
        EXPECT_EQ(tool(args + " 2>&1", &out), 1) << out;
        EXPECT_NE(out.find(std::string(": ") + c.reason), std::string::npos) << out;
        EXPECT_EQ(out.find("cannot decode") != std::string::npos, c.decoding) << out;
    }
}
