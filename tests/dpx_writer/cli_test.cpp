// kestrix-dpx encode and rewrite, run as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "dpx/writer.h"
#include "tests/dpx_writer/sample_buffer.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/cli_help.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

namespace {

using dpx::SampleType;
using kestrix::test::shellQuote;
namespace fixture = kestrix::test::fixture;

// KESTRIX_BINARY_DIR has to be defined by the build as a string literal, and the tool must have
// been built before these tests run.
std::string tool() { return std::string(KESTRIX_BINARY_DIR) + "/bin/kestrix-dpx"; }

// `args` reaches the shell as it stands: callers quote the paths themselves with shellQuote, and
// quotes inside an option's text are taken off by the shell. The result is compared with the
// tool's exit codes 0, 1 and 2 throughout.
int runTool(const std::string& args, std::string* output = nullptr) {
    return kestrix::test::run(shellQuote(tool()) + " " + args, output);
}

// What decodeFile gets out of a file: a copy of the reader's header, which outlives the reader,
// and the samples in the type that was asked for, without gaps between lines.
struct Decoded {
    dpx::HeaderRecord header;
    std::vector<uint8_t> samples;
};

// Reads element 0 of a file in `type`.
bool decodeFile(const std::string& path, SampleType type, Decoded& out) {
    InStream in;
    if (!in.open(path.c_str())) return false;
    dpx::Reader reader;
    reader.attachStream(&in);
    if (!reader.loadHeader()) {
        in.close();
        return false;
    }
    out.header = reader.header;
    // The leading size_t makes the whole product be computed in that type. Decoding with element
    // 0's own descriptor keeps the components in the file's order, so componentCount(0) is the
    // right factor: 7 x 3 pixels of RGB in UInt16 need 126 bytes.
    out.samples.assign(size_t(reader.header.imageWidth()) * reader.header.imageHeight() *
                           reader.header.componentCount(0) * dpx::HeaderRecord::sampleTypeSize(type),
                       0);
    const bool ok = reader.decodeImage(out.samples.data(), type, reader.header.elements[0].descriptor);
    in.close();
    return ok;
}

// The same seed gives the same bytes on every run and platform, since the standard fixes the
// sequence of mt19937; a failing sample can be reproduced.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

struct PngCase {
    const char* name;
    const char* rawFormat;  // ffmpeg's name for the raw samples, machine order
    const char* pngFormat;  // what the PNG holds
    int channels;
    int bytesPerSample;
    // The descriptor expected in the written header, which the tool has to derive from the PNG
    // alone: 6 for grey, 50 for RGB and 51 for RGBA.
    uint8_t descriptor;
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class EncodePng : public testing::TestWithParam<PngCase> {};

// Sends known samples through ffmpeg into a PNG and through the tool into a DPX, first at the
// PNG's own depth, where they must come back byte for byte, then at 10 bits, where only the upper
// bits can.
TEST_P(EncodePng, SamplesAndHeader) {
    const PngCase& c = GetParam();
    kestrix::test::TempDir dir;
    const uint32_t w = 7, h = 3;
    const std::vector<uint8_t> raw = randomBytes(size_t(w) * h * c.channels * c.bytesPerSample, c.channels);
    const std::string png = dir.file("in.png");
    std::string log;
    ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(raw, w, h, c.rawFormat, c.pngFormat, png, &log)) << log;

    const int bits = c.bytesPerSample * 8;
    const std::string out = dir.file("out.dpx");
    // Little-endian is asked for explicitly because the default is big-endian, as the second half
    // of the test shows; the check below that no swap is needed relies on it, and on a
    // little-endian machine.
    ASSERT_EQ(0, runTool("encode " + shellQuote(png) + " " + shellQuote(out) + " --bits " + std::to_string(bits) +
                             " --endian little",
                         &log))
        << log;
    Decoded d;
    ASSERT_TRUE(decodeFile(out, bits == 8 ? SampleType::UInt8 : SampleType::UInt16, d));
    EXPECT_EQ(raw, d.samples);
    EXPECT_EQ(c.descriptor, d.header.elements[0].descriptor);
    EXPECT_EQ(bits, d.header.elements[0].bitDepth);
    EXPECT_FALSE(d.header.requiresByteSwap());
    EXPECT_STREQ("kestrix-dpx", d.header.creator);
    EXPECT_STREQ("out.dpx", d.header.fileName);
    EXPECT_EQ(':', d.header.creationDate[4]);  // the time of writing
    EXPECT_EQ(w, d.header.pixelsPerLine);
    EXPECT_EQ(h, d.header.linesPerElement);
    EXPECT_EQ(0, d.header.elements[0].transfer);  // user defined: a PNG says nothing of it
    EXPECT_EQ(0, d.header.elements[0].colorimetric);

    // The same PNG at 10-bit filled B, big-endian: the top 10 bits of each sample.
    ASSERT_EQ(0, runTool("encode " + shellQuote(png) + " " + shellQuote(out) + " --bits 10 --packing b", &log)) << log;
    ASSERT_TRUE(decodeFile(out, SampleType::UInt16, d));
    EXPECT_TRUE(d.header.requiresByteSwap());  // big-endian by default
    EXPECT_EQ(2, d.header.elements[0].packing);
    for (size_t i = 0; i < size_t(w) * h * c.channels; ++i) {
        // The sample on a 16-bit scale. Multiplying by 257 repeats an 8-bit value in both bytes,
        // so 200 becomes 51400 and 255 becomes 65535; a 16-bit sample is put together from its two
        // bytes, low one first.
        const uint32_t given = bits == 8 ? raw[i] * 257u : raw[2 * i] | raw[2 * i + 1] << 8;
        uint16_t got;
        std::memcpy(&got, d.samples.data() + 2 * i, 2);
        // Only the 10 bits that the element stores are compared: 51400 >> 6 is 803. The low 6 bits
        // of the decoded value are whatever the reader fills in and are not checked here.
        ASSERT_EQ(given >> 6, got >> 6u) << "sample " << i;
    }
}

// The raw 16-bit samples are little-endian (le) and those in the PNG big-endian (be), the order
// the PNG format prescribes, so ffmpeg swaps them on the way in and the tool has to swap them
// back.
INSTANTIATE_TEST_SUITE_P(Cli, EncodePng,
                         testing::Values(PngCase{"grey8", "gray", "gray", 1, 1, 6},
                                         PngCase{"rgb8", "rgb24", "rgb24", 3, 1, 50},
                                         PngCase{"rgba8", "rgba", "rgba", 4, 1, 51},
                                         PngCase{"grey16", "gray16le", "gray16be", 1, 2, 6},
                                         PngCase{"rgb16", "rgb48le", "rgb48be", 3, 2, 50},
                                         PngCase{"rgba16", "rgba64le", "rgba64be", 4, 2, 51}),
                         [](const testing::TestParamInfo<PngCase>& i) { return std::string(i.param.name); });

TEST(Cli, EncodeRawFloat) {
    kestrix::test::TempDir dir;
    std::vector<double> values;
    // Steps of 0.25 from -3.0 to 4.25, all exact in a 32-bit float. Values below 0 and above 1
    // must pass from float to float without being held to a range, so the bytes can be compared
    // directly.
    for (int i = 0; i < 5 * 2 * 3; ++i) values.push_back(i * 0.25 - 3.0);
    const std::vector<uint8_t> raw = kestrix::test::samplesOf(SampleType::Float32, values);
    kestrix::test::writeFile(dir.file("in.raw"), raw);
    std::string log;
    ASSERT_EQ(0, runTool("encode " + shellQuote(dir.file("in.raw")) + " " + shellQuote(dir.file("f.dpx")) +
                             " --bits 32 --width 5 --height 2 --descriptor 50 --type float32 --repeat 3",
                         &log))
        << log;
    // The count in the message follows --repeat; the file decoded at the end is the one the second
    // command left under the same name.
    EXPECT_NE(std::string::npos, log.find("3 times: mean ")) << log;
    // A single timed run prints its time too.
    ASSERT_EQ(0, runTool("encode " + shellQuote(dir.file("in.raw")) + " " + shellQuote(dir.file("f.dpx")) +
                             " --bits 32 --width 5 --height 2 --descriptor 50 --type float32 --repeat 1",
                         &log))
        << log;
    EXPECT_NE(std::string::npos, log.find("1 times: mean ")) << log;
    Decoded d;
    ASSERT_TRUE(decodeFile(dir.file("f.dpx"), SampleType::Float32, d));
    EXPECT_EQ(raw, d.samples);
}

// What the file refuses exits 1; what the command line alone gets wrong, 2.
// Neither leaves an output file.
TEST(Cli, EncodeRefusesBadInput) {
    kestrix::test::TempDir dir;
    // One byte short of the 5 x 2 x 3 = 30 that the first case asks for. The cases that fail on
    // their options can use the same file, as its content doesn't matter to them.
    kestrix::test::writeFile(dir.file("in.raw"), std::vector<uint8_t>(29));
    // Has the extension of a PNG but not its content, so the refusal must come from reading the
    // file.
    kestrix::test::writeFile(dir.file("in.png"), std::vector<uint8_t>(29, 'x'));
    std::string good;
    ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(std::vector<uint8_t>(6, 9), 2, 1, "rgb24", "rgb24", dir.file("good.png"),
                                              &good))
        << good;
    // `message` is a part of the expected output, not all of it. A new case belongs to exit 1 if
    // the input has to be looked at to find the mistake, and to 2 if the options and file names
    // are enough.
    const struct {
        const char* input;
        const char* options;
        int exit;
        const char* message;
    } cases[] = {
        {"in.raw", "--bits 8 --width 5 --height 2 --descriptor 50 --type uint8", 1, "29 bytes, 30 expected"},
        {"in.raw", "--bits 8", 2, "--width"},
        {"in.raw", "--bits 8 --width 5", 2, "--width and --height"},
        {"in.png", "--bits 8", 1, "not a PNG"},
        {"missing.png", "--bits 8", 1, "missing.png"},
        {"in.raw", "--bits 9", 2, "--bits"},
        {"in.raw", "--bits 10 --packing c", 2, "--packing"},
        {"in.raw", "--bits 16 --packing a", 2, "10 and 12 bits"},
        // Options a PNG input does not take.
        {"good.png", "--bits 8 --width 5", 2, "--width applies to a .raw input only"},
        {"good.png", "--bits 8 --height 5", 2, "--height applies"},
        {"good.png", "--bits 8 --descriptor 6", 2, "--descriptor applies"},
        {"good.png", "--bits 8 --type uint8", 2, "--type applies"},
        // --scale where integers meet integers, or floats floats.
        {"good.png", "--bits 10 --scale raw", 2, "--scale applies only between integer and floating-point samples"},
        {"in.raw", "--bits 32 --width 5 --height 2 --type float32 --scale unit", 2, "are both floating point"},
        {"good.png", "--bits 8 --scale half", 2, "--scale"},
        {"good.png", "--bits 8 --transfer 13", 2, "13 is not a code of the list"},
        {"good.png", "--bits 8 --colorimetric z-depth-linear", 2, "a transfer characteristic only"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " " + c.options);
        std::string log;
        EXPECT_EQ(c.exit, runTool("encode " + shellQuote(dir.file(c.input)) + " " + shellQuote(dir.file("o.dpx")) + " " +
                                      c.options,
                                  &log))
            << log;
        EXPECT_NE(std::string::npos, log.find(c.message)) << log;
        // All cases share one output name, so a file left by one of them would make the following
        // ones fail here as well.
        EXPECT_FALSE(std::filesystem::exists(dir.file("o.dpx")));
    }
}

// Grey with alpha has no element form here: refused by name, nothing written.
TEST(Cli, EncodeRefusesGreyWithAlpha) {
    kestrix::test::TempDir dir;
    const std::string png = dir.file("ya.png"), out = dir.file("o.dpx");
    std::string log;
    // Six bytes are three pixels of two 8-bit samples each, grey and alpha.
    ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw({1, 2, 3, 4, 5, 6}, 3, 1, "ya8", "ya8", png, &log)) << log;
    EXPECT_EQ(1, runTool("encode " + shellQuote(png) + " " + shellQuote(out) + " --bits 8", &log));
    EXPECT_NE(std::string::npos, log.find(png + ": grey with alpha is not supported")) << log;
    EXPECT_FALSE(std::filesystem::exists(out));
}

// A source with padded lines and filled-in header fields, rewritten at
// 10-bit filled B little-endian: tight lines, the fields kept, the samples
// at the new precision.
TEST(Cli, RewriteKeepsFieldsAndSamples) {
    kestrix::test::TempDir dir;
    const std::string src = dir.file("src.dpx");
    const uint32_t w = 5, h = 3;
    // Four 16-bit samples per pixel, matching descriptor 51 below, in tight lines; the gaps are
    // added only when the buffer for the writer is built.
    std::vector<uint16_t> samples(w * h * 4);
    std::mt19937 rng(3);
    for (uint16_t& s : samples) s = static_cast<uint16_t>(rng());
    {
        // The block ends before the tool is run, and the stream is closed inside it, so the tool
        // reads a complete file.
        OutStream out;
        ASSERT_TRUE(out.open(src.c_str()));
        dpx::Writer writer;
        writer.setOutStream(&out);
        writer.setFileInformation("src.dpx", "2020:01:02:03:04:05UTC", "scanner", "the project", "(c) studio",
                                  0xFFFFFFFF, true);
        writer.setImageSize(w, h);
        // These go into the header record directly and must be set before writeHeader(), which is
        // what puts them in the file. The texts have to fit the fields, as strcpy doesn't check
        // the length.
        std::strcpy(writer.header.inputDevice, "film scanner");
        std::strcpy(writer.header.frameId, "reel 7");
        writer.header.timeCode = 0x01020304;
        writer.header.frameRate = 24.0f;
        writer.header.dittoKey = 0;
        // Section sizes another writer left undefined or wrong: this file's own are written.
        writer.header.genericSize = 0xFFFFFFFF;
        writer.header.industrySize = 0;
        // The gap of 6 bytes after each line given here has to match the buffer built below. The
        // reference code 65535 is the top at 16 bits and has to turn into 1023, the top at 10
        // bits, in the rewritten file.
        writer.defineElement(0, 51, 16, 2, 4, 0, 0, 0, 0, 0.0f, 65535, 1.0f, 6, 10);
        std::strcpy(writer.header.elements[0].description, "plate");
        std::vector<uint8_t> buffer;  // lines carry the 6-byte end-of-line gap
        // Each turn adds a line of 5 x 4 x 2 = 40 bytes and its gap of 6, so the buffer ends at
        // 138 bytes. The index k * w * 4 counts samples, not bytes.
        for (uint32_t k = 0; k < h; ++k) {
            const uint8_t* line = reinterpret_cast<const uint8_t*>(samples.data() + k * w * 4);
            buffer.insert(buffer.end(), line, line + w * 4 * 2);
            buffer.insert(buffer.end(), 6, 0);
        }
        // The order matters: header first, then the element, then finish(); the && stops the chain
        // at the first step that fails.
        ASSERT_TRUE(writer.writeHeader() && writer.writeElement(0, buffer.data()) && writer.finish());
        out.close();
    }
    const std::string dst = dir.file("dst.dpx");
    std::string log;
    ASSERT_EQ(0, runTool("rewrite " + shellQuote(src) + " " + shellQuote(dst) + " --bits 10 --packing b --endian little",
                         &log))
        << log;
    Decoded d;
    ASSERT_TRUE(decodeFile(dst, SampleType::UInt16, d));
    const dpx::HeaderRecord& hd = d.header;
    EXPECT_FALSE(hd.requiresByteSwap());
    EXPECT_EQ(10, hd.elements[0].bitDepth);
    EXPECT_EQ(2, hd.elements[0].packing);
    EXPECT_EQ(51, hd.elements[0].descriptor);
    EXPECT_EQ(0u, hd.elements[0].endOfLinePadding);
    EXPECT_EQ(0u, hd.elements[0].endOfImagePadding);
    EXPECT_EQ(2, hd.elements[0].transfer);
    EXPECT_EQ(4, hd.elements[0].colorimetric);
    EXPECT_EQ(0u, hd.elements[0].lowData);  // the reference codes at the new depth
    EXPECT_EQ(1023u, hd.elements[0].highData);
    EXPECT_EQ(0.0f, hd.elements[0].lowQuantity);
    EXPECT_EQ(1.0f, hd.elements[0].highQuantity);
    EXPECT_STREQ("plate", hd.elements[0].description);
    // Of the file information only the name follows the new file. The creation date stays that of
    // the source, unlike with encode, which puts in the time of writing.
    EXPECT_STREQ("dst.dpx", hd.fileName);
    EXPECT_STREQ("2020:01:02:03:04:05UTC", hd.creationDate);
    EXPECT_STREQ("scanner", hd.creator);
    EXPECT_STREQ("the project", hd.project);
    EXPECT_STREQ("(c) studio", hd.copyright);
    EXPECT_STREQ("film scanner", hd.inputDevice);
    EXPECT_STREQ("reel 7", hd.frameId);
    EXPECT_EQ(0x01020304u, hd.timeCode);
    EXPECT_EQ(24.0f, hd.frameRate);
    EXPECT_EQ(1, hd.numberOfElements);
    EXPECT_EQ(0u, hd.dittoKey);
    // The two sections add up to 2048, which is also where the image data starts, as there is no
    // user data in this file.
    EXPECT_EQ(1664u, hd.genericSize);
    EXPECT_EQ(384u, hd.industrySize);
    EXPECT_EQ(0u, hd.userSize);
    EXPECT_EQ(2048u, hd.imageOffset);
    EXPECT_EQ(2048u + h * 4 * ((w * 4 + 2) / 3), hd.fileSize);
    for (size_t i = 0; i < samples.size(); ++i) {
        uint16_t got;
        std::memcpy(&got, d.samples.data() + 2 * i, 2);
        // Going from 16 to 10 bits must keep the upper 10 bits as they are; a sample rounded up to
        // the next level would fail here.
        ASSERT_EQ(samples[i] >> 6, got >> 6) << "sample " << i;
    }
}

// A source stored with any orientation is rewritten as the picture it shows,
// with orientation 0.
TEST(Cli, RewriteWritesThePictureSeenWithOrientation0) {
    namespace fixture = kestrix::test::fixture;
    kestrix::test::TempDir dir;
    fixture::Layout picture = fixture::sized(7, 5, true);
    picture.bitDepth = 16;
    // The picture as a viewer should see it. The same samples serve as the source of every stored
    // arrangement and as the expected result of every rewrite.
    const std::vector<uint64_t> samples = fixture::randomSamples(picture, 21);
    // Codes from 4 to 7 store the picture with lines and columns exchanged, so 5 and 7 also test
    // the exchange of width and height. 0xFFFF is the undefined value of a 16-bit field and must
    // come out as orientation 0 too.
    for (uint16_t code : {0, 2, 5, 7, 0xFFFF}) {
        SCOPED_TRACE(code);
        const std::string src = dir.file("src.dpx"), dst = dir.file("dst.dpx");
        const fixture::Layout stored = fixture::orientedLayout(picture, code);
        // storedSamples arranges the samples the way a file with this code holds them, and the
        // tool has to undo that arrangement.
        kestrix::test::writeFile(src, fixture::file(stored, fixture::storedSamples(picture, code, samples)));
        std::string log;
        ASSERT_EQ(0, runTool("rewrite " + shellQuote(src) + " " + shellQuote(dst) + " --bits 16", &log)) << log;
        Decoded d;
        ASSERT_TRUE(decodeFile(dst, SampleType::UInt16, d));
        EXPECT_EQ(0, d.header.imageOrientation);
        EXPECT_EQ(7u, d.header.pixelsPerLine);
        EXPECT_EQ(5u, d.header.linesPerElement);
        std::vector<uint16_t> got(samples.size());
        // Has to hold before the copy below, which writes d.samples.size() bytes into `got`.
        ASSERT_EQ(d.samples.size(), 2 * got.size());
        std::memcpy(got.data(), d.samples.data(), d.samples.size());
        // The fixture keeps samples as 64-bit integers; at a depth of 16 they fit uint16_t, so the
        // conversion loses nothing.
        EXPECT_EQ(got, std::vector<uint16_t>(samples.begin(), samples.end()));
    }
}

TEST(Cli, RewriteRefusesWhatItCannotRead) {
    kestrix::test::TempDir dir;
    // Longer than the 2048 bytes of header, so it is the content and not the length that has to be
    // recognised as wrong.
    kestrix::test::writeFile(dir.file("x.dpx"), std::vector<uint8_t>(3000, 7));
    std::string log;
    EXPECT_EQ(1, runTool("rewrite " + shellQuote(dir.file("x.dpx")) + " " + shellQuote(dir.file("y.dpx")) + " --bits 8",
                         &log));
    EXPECT_NE(std::string::npos, log.find("not a DPX file")) << log;
    EXPECT_EQ(1, runTool("rewrite " + shellQuote(dir.file("none.dpx")) + " " + shellQuote(dir.file("y.dpx")) +
                             " --bits 8",
                         &log));
    EXPECT_NE(std::string::npos, log.find("cannot open")) << log;
}

// Holds the help text to an exact list of subcommands in their order, so adding, renaming or
// moving one means changing this test as well.
TEST(Cli, VersionAndSubcommandDescriptions) {
    std::string out;
    EXPECT_EQ(0, runTool("--version", &out));
    // The version is joined to the text by the compiler, which requires KESTRIX_VERSION to be a
    // string literal.
    EXPECT_EQ("kestrix-dpx " KESTRIX_VERSION "\n", out);
    EXPECT_EQ(0, runTool("--help", &out));
    const auto listed = kestrix::test::listedSubcommands(out);
    std::vector<std::string> names;
    for (const auto& command : listed) {
        names.push_back(command.name);
        // An empty string means that the helper has nothing against the description; otherwise the
        // text it returns appears in the failure message.
        EXPECT_EQ("", kestrix::test::descriptionStyleFault(command.description))
            << command.name << ": " << command.description;
    }
    EXPECT_EQ((std::vector<std::string>{"decode", "encode", "info", "rewrite"}), names) << out;
}

// 8, 16, 32 and 64-bit samples have one packing, which --packing packed names;
// the filled packings a and b are refused as a usage error, before any file is made.
struct WholeUnitCase {
    int bits;
    const char* type;
    SampleType sampleType;
};

// For each depth, packed must be accepted by encode and rewrite and mean the same as leaving the
// option out, while a and b must be refused by both commands with the exit code of any other usage
// error.
TEST(Cli, PackedIsTheOnePackingOfWholeUnitDepths) {
    const WholeUnitCase cases[] = {{8, "uint8", SampleType::UInt8},
                                   {16, "uint16", SampleType::UInt16},
                                   {32, "float32", SampleType::Float32},
                                   {64, "float64", SampleType::Float64}};
    kestrix::test::TempDir dir;
    std::string log;
    // A depth of 9 is wrong on the command line alone, so neither file name is looked up; an input
    // that can't be found would give 1 instead of 2. The code obtained here is the one the
    // refusals below are compared with.
    const int usageError = runTool("encode in.raw out.dpx --bits 9", &log);
    EXPECT_EQ(2, usageError);
    for (const WholeUnitCase& c : cases) {
        SCOPED_TRACE(c.bits);
        const uint32_t w = 5, h = 2;
        std::vector<double> values;
        // Thirty values from -4.0 to 17.75 in steps of 0.75, exact in both floating-point types,
        // so the bytes can be compared after the trip through the file. The integer types use
        // random bytes instead.
        for (uint32_t i = 0; i < w * h * 3; ++i) values.push_back(i * 0.75 - 4.0);
        const bool integer = c.sampleType == SampleType::UInt8 || c.sampleType == SampleType::UInt16;
        const std::vector<uint8_t> raw = integer
                                             ? randomBytes(w * h * 3 * dpx::HeaderRecord::sampleTypeSize(c.sampleType), 9)
                                             : kestrix::test::samplesOf(c.sampleType, values);
        const std::string in = dir.file("in.raw");
        kestrix::test::writeFile(in, raw);
        const std::string rawArgs = " --width 5 --height 2 --descriptor 50 --type " + std::string(c.type) +
                                    " --bits " + std::to_string(c.bits);
        const std::string packed = dir.file("packed.dpx");
        ASSERT_EQ(0, runTool("encode " + shellQuote(in) + " " + shellQuote(packed) + rawArgs + " --packing packed", &log))
            << log;
        Decoded d;
        ASSERT_TRUE(decodeFile(packed, c.sampleType, d));
        EXPECT_EQ(0, d.header.elements[0].packing);
        EXPECT_EQ(raw, d.samples);
        const std::string plain = dir.file("plain.dpx");
        ASSERT_EQ(0, runTool("encode " + shellQuote(in) + " " + shellQuote(plain) + rawArgs, &log)) << log;
        // Sizes and not bytes are compared, because the two headers differ in any case: each holds
        // its own file name, and encode writes the time as well.
        EXPECT_EQ(kestrix::test::readFile(plain).size(), kestrix::test::readFile(packed).size());

        const std::string again = dir.file("again.dpx");
        ASSERT_EQ(0, runTool("rewrite " + shellQuote(packed) + " " + shellQuote(again) + " --bits " +
                                 std::to_string(c.bits) + " --packing packed",
                             &log))
            << log;
        for (const char* filled : {"a", "b"}) {
            const std::string refused = dir.file("refused.dpx");
            EXPECT_EQ(usageError, runTool("encode " + shellQuote(in) + " " + shellQuote(refused) + rawArgs +
                                              " --packing " + filled,
                                          &log));
            EXPECT_NE(std::string::npos, log.find("--packing " + std::string(filled) + ": " +
                                                  std::to_string(c.bits) + "-bit samples are only packed"))
                << log;
            EXPECT_NE(std::string::npos, log.find("10 and 12 bits")) << log;
            EXPECT_EQ(usageError, runTool("rewrite " + shellQuote(packed) + " " + shellQuote(refused) + " --bits " +
                                              std::to_string(c.bits) + " --packing " + filled,
                                          &log));
            // One check covers both refused commands, as they name the same output file.
            EXPECT_FALSE(std::filesystem::exists(refused));
        }
    }
}

// A source file with user data between its header and its image data.
std::vector<uint8_t> sourceWithUserData(const fixture::Layout& l, const std::vector<uint64_t>& samples,
                                        const std::vector<uint8_t>& userData) {
    const std::vector<uint8_t> data = fixture::elementData(l, samples);
    // The fixture's header describes a file without user data. Everything behind the new section
    // moves by its n bytes: the image offset, the element's own data offset and the file size. If
    // one of them were left as it was, the header would contradict the body built below.
    dpx::HeaderRecord h = fixture::header(l, data.size());
    const uint32_t n = static_cast<uint32_t>(userData.size());
    h.userSize = n;
    h.imageOffset += n;
    h.elements[0].dataOffset += n;
    h.fileSize += n;
    // What follows the header in the file, in order: first the user data, then the element's data.
    // With 333 bytes of user data the image starts at 2048 + 333 = 2381.
    std::vector<uint8_t> body(userData.size() + data.size());
    std::copy(userData.begin(), userData.end(), body.begin());
    std::copy(data.begin(), data.end(), body.begin() + userData.size());
    return fixture::file(h, body);
}

// rewrite keeps the user data byte for byte, and the reference code values
// of element 0 as the same levels at the new depth (undefined where either
// depth is floating point); the reference quantities as they are.
TEST(Cli, RewriteKeepsUserDataAndReferenceCodes) {
    kestrix::test::TempDir dir;
    // New codes are low or high times the new top value over the old one, rounded to the nearest:
    // 64 x 255 / 1023 = 15.95 gives 16. From 8 to 16 bits the factor is exactly 257, so 235 gives
    // 60395. A code of 5000 at 12 bits counts as 4095 and becomes 255.
    const struct {
        uint8_t from, to;
        uint32_t low, high;
        uint32_t newLow, newHigh;
    } cases[] = {
        {10, 16, 64, 940, 4100, 60218},  // 64 x 65535 / 1023 = 4099.9, 940 x 65535 / 1023 = 60217.9
        {10, 8, 64, 940, 16, 234},       // 15.95, 234.3
        {10, 10, 64, 940, 64, 940},
        {16, 12, 4096, 60160, 256, 3759},  // 255.94, 3759.14
        {8, 16, 16, 235, 4112, 60395},
        {10, 12, 0xFFFFFFFF, 1023, 0xFFFFFFFF, 4095},  // undefined stays undefined
        {12, 8, 5000, 4095, 255, 255},                 // beyond the depth: held to its top
        {10, 32, 64, 940, 0xFFFFFFFF, 0xFFFFFFFF},
        {32, 16, 0, 1, 0xFFFFFFFF, 0xFFFFFFFF},
    };
    // An odd length, so the image data in the rewritten file doesn't start on a multiple of four
    // bytes, and a pattern that shows bytes that were moved or dropped.
    std::vector<uint8_t> userData(333);
    for (size_t i = 0; i < userData.size(); ++i) userData[i] = static_cast<uint8_t>(i * 7 + 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.from) << " to " << int(c.to));
        fixture::Layout l = fixture::sized(4, 3, true);
        l.bitDepth = c.from;
        l.lowData = c.low;
        l.highData = c.high;
        l.lowQuantity = 0.02f;
        l.highQuantity = 2.048f;
        std::vector<uint64_t> samples = fixture::rampSamples(l);
        const std::string src = dir.file("src.dpx"), dst = dir.file("dst.dpx");
        kestrix::test::writeFile(src, sourceWithUserData(l, samples, userData));
        std::string log;
        ASSERT_EQ(0, runTool("rewrite " + shellQuote(src) + " " + shellQuote(dst) + " --bits " + std::to_string(c.to),
                             &log))
            << log;
        Decoded d;
        // The decoding serves to get at the header; the samples are not compared in this test.
        // That is why UInt16 will do for the 32-bit case as well.
        ASSERT_TRUE(decodeFile(dst, c.to == 8 ? SampleType::UInt8 : SampleType::UInt16, d));
        const dpx::ElementRecord& e = d.header.elements[0];
        EXPECT_EQ(c.newLow, e.lowData);
        EXPECT_EQ(c.newHigh, e.highData);
        EXPECT_EQ(0.02f, e.lowQuantity);
        EXPECT_EQ(2.048f, e.highQuantity);
        EXPECT_EQ(userData.size(), d.header.userSize);
        EXPECT_EQ(2048u + userData.size(), d.header.imageOffset);
        EXPECT_EQ(2048u + userData.size(), e.dataOffset);
        const std::vector<uint8_t> bytes = kestrix::test::readFile(dst);
        // The header's file size has to agree with the real length, user data included, before
        // bytes are taken from a fixed position in it.
        ASSERT_EQ(bytes.size(), d.header.fileSize);
        EXPECT_EQ(userData, std::vector<uint8_t>(bytes.begin() + 2048, bytes.begin() + 2048 + userData.size()));
    }
}

// encode labels the element user defined unless told; rewrite keeps the
// source's codes unless told. A code is given by number or by its text.
TEST(Cli, TransferAndColorimetricCodes) {
    kestrix::test::TempDir dir;
    const std::string png = dir.file("in.png"), dpxFile = dir.file("in.dpx"), out = dir.file("out.dpx");
    std::string log;
    ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(std::vector<uint8_t>(12, 200), 2, 2, "rgb24", "rgb24", png, &log)) << log;
    // Gives the DPX source codes that differ from encode's default of 0, so that a rewrite which
    // resets them can be told from one that keeps them.
    fixture::Layout l = fixture::sized(2, 2);
    l.transfer = 2;
    l.colorimetric = 4;
    kestrix::test::writeFile(dpxFile, fixture::file(l, fixture::rampSamples(l)));
    const struct {
        const char* command;
        // Refers to one of the two paths above, which live as long as the table. The options are
        // passed to the shell unquoted, hence the single quotes around texts with spaces.
        const std::string& input;
        const char* options;
        int transfer, colorimetric;
    } cases[] = {
        {"encode", png, "", 0, 0},
        {"encode", png, "--transfer 2 --colorimetric 6", 2, 6},
        {"encode", png, "--transfer linear --colorimetric 'ITU-R 709-4'", 2, 6},
        {"encode", png, "--transfer 'Printing density' --colorimetric itu-r601-5systemm", 1, 8},
        {"encode", png, "--transfer 'Z depth linear, transfer only'", 11, 0},
        {"encode", png, "--transfer ZDepthHomogeneous --colorimetric undefined", 12, 255},
        {"rewrite", dpxFile, "", 2, 4},
        {"rewrite", dpxFile, "--transfer logarithmic", 3, 4},
        {"rewrite", dpxFile, "--colorimetric 0", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.options);
        ASSERT_EQ(0, runTool(std::string(c.command) + " " + shellQuote(c.input) + " " + shellQuote(out) + " --bits 10 " +
                                 c.options,
                             &log))
            << log;
        Decoded d;
        ASSERT_TRUE(decodeFile(out, SampleType::UInt16, d));
        EXPECT_EQ(c.transfer, d.header.elements[0].transfer);
        EXPECT_EQ(c.colorimetric, d.header.elements[0].colorimetric);
    }
}

// Integer images meeting floating-point elements: encode puts a PNG or an
// integer raw buffer on the 0-1 scale of its own depth (v / 255 or v / 65535)
// at 32 and 64 bits, and a float raw buffer on 0-1 onto an integer depth;
// decode to a PNG brings the same samples back. --scale raw keeps the values.
TEST(Cli, FloatElementsHoldTheUnitScale) {
    kestrix::test::TempDir dir;
    const uint32_t w = 6, h = 2;
    for (int pngBits : {8, 16}) {
        std::vector<uint8_t> raw = randomBytes(size_t(w) * h * 3 * (pngBits / 8), uint32_t(pngBits));
        raw[0] = 0;  // the first sample 0, the last the top
        raw.back() = 0xFF;
        // A 16-bit sample needs both of its bytes at 0xFF to be 65535; raw.back() alone is only
        // the high byte of the last one.
        if (pngBits == 16) raw[raw.size() - 2] = 0xFF;
        const std::string png = dir.file("in.png");
        std::string log;
        ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(raw, w, h, pngBits == 8 ? "rgb24" : "rgb48le",
                                                  pngBits == 8 ? "rgb24" : "rgb48be", png, &log))
            << log;
        const double max = pngBits == 8 ? 255.0 : 65535.0;
        // Sample i of the PNG as a number. For 16 bits it joins two bytes, low one first: 0x34 and
        // 0x12 give 0x1234.
        auto given = [&](size_t i) -> double { return pngBits == 8 ? raw[i] : raw[2 * i] | raw[2 * i + 1] << 8; };
        for (int bits : {32, 64}) {
            SCOPED_TRACE(::testing::Message() << pngBits << "-bit PNG at " << bits << " bits");
            const SampleType type = bits == 32 ? SampleType::Float32 : SampleType::Float64;
            const std::string out = dir.file("f.dpx");
            ASSERT_EQ(0, runTool("encode " + shellQuote(png) + " " + shellQuote(out) + " --bits " + std::to_string(bits),
                                 &log))
                << log;
            Decoded d;
            ASSERT_TRUE(decodeFile(out, type, d));
            const size_t n = size_t(w) * h * 3;
            for (size_t i = 0; i < n; ++i) {
                if (bits == 32) {
                    float x;
                    std::memcpy(&x, d.samples.data() + 4 * i, 4);
                    // Compared exactly and without a tolerance: each 16-bit integer and the top
                    // value are exact in a float, so the quotient is rounded once and has a single
                    // right answer.
                    ASSERT_EQ(float(given(i)) / float(max), x) << "sample " << i;
                } else {
                    double x;
                    std::memcpy(&x, d.samples.data() + 8 * i, 8);
                    ASSERT_EQ(given(i) / max, x) << "sample " << i;
                }
            }
            const std::string back = dir.file("back.png");
            ASSERT_EQ(0, runTool("decode " + shellQuote(out) + " " + shellQuote(back) + " --type uint" +
                                     std::to_string(pngBits),
                                 &log))
                << log;
            // Both PNG files are decoded again and their pixels compared, because two files with
            // the same picture may still differ in compression and other data.
            EXPECT_EQ(kestrix::test::ffmpegDecode(png, pngBits == 8 ? "rgb24" : "rgb48le"),
                      kestrix::test::ffmpegDecode(back, pngBits == 8 ? "rgb24" : "rgb48le"));

            // The library's scale: each integer as it is.
            ASSERT_EQ(0, runTool("encode " + shellQuote(png) + " " + shellQuote(out) + " --bits " + std::to_string(bits) +
                                     " --scale raw",
                                 &log))
                << log;
            ASSERT_TRUE(decodeFile(out, type, d));
            // Receives the last sample, number n - 1, which was set to the top of the range above.
            // With --scale raw it must be 255 or 65535 itself and not 1, and that tells the two
            // scales apart.
            double first;
            if (bits == 32) {
                float x;
                std::memcpy(&x, d.samples.data() + 4 * (n - 1), 4);
                first = x;
            } else {
                std::memcpy(&first, d.samples.data() + 8 * (n - 1), 8);
            }
            EXPECT_EQ(max, first);
        }
    }

    // A float raw buffer on 0-1 onto integer depths: rounded to the nearest, held to the range.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Nine values for a 3 x 3 grey image: points inside the range, both ends, one beyond each end,
    // a NaN, one step of the 10-bit scale, and a value just below 1.
    const std::vector<double> values = {0.0, 0.25, 0.5, 1.0, 1.5, -0.5, nan, 1.0 / 1023, 0.999};
    // Each entry is the value times 2^bits - 1, rounded to the nearest. At 8 bits 0.25 gives
    // 63.75, so 64, and 0.5 gives 127.5, so 128; 1/1023 gives 1 at 10 bits and 4 at 12. Anything
    // above 1 becomes the top, and negative values and NaN become 0.
    const struct {
        int bits;
        std::vector<uint32_t> expect;  // at the element's depth
    } depths[] = {{8, {0, 64, 128, 255, 255, 0, 0, 0, 255}},
                  {10, {0, 256, 512, 1023, 1023, 0, 0, 1, 1022}},
                  {12, {0, 1024, 2048, 4095, 4095, 0, 0, 4, 4091}},
                  {16, {0, 16384, 32768, 65535, 65535, 0, 0, 64, 65469}}};
    for (SampleType type : {SampleType::Float32, SampleType::Float64}) {
        const std::string in = dir.file("in.raw");
        kestrix::test::writeFile(in, kestrix::test::samplesOf(type, values));
        for (const auto& depth : depths) {
            SCOPED_TRACE(::testing::Message() << kestrix::test::typeName(type) << " to " << depth.bits << " bits");
            const std::string out = dir.file("i.dpx");
            std::string log;
            ASSERT_EQ(0, runTool("encode " + shellQuote(in) + " " + shellQuote(out) + " --width 3 --height 3 "
                                 "--descriptor 6 --type " + (type == SampleType::Float32 ? "float32" : "float64") +
                                     " --bits " + std::to_string(depth.bits),
                                 &log))
                << log;
            Decoded d;
            ASSERT_TRUE(decodeFile(out, depth.bits == 8 ? SampleType::UInt8 : SampleType::UInt16, d));
            for (size_t i = 0; i < values.size(); ++i) {
                // Right as it is for 8 bits, where a sample is one byte. For the other depths it
                // is replaced below.
                uint32_t got = d.samples[i];
                if (depth.bits != 8) {
                    uint16_t v;
                    std::memcpy(&v, d.samples.data() + 2 * i, 2);
                    // The reader delivers 10 and 12-bit samples in the upper bits of a 16-bit
                    // value, so the shift is 6 or 4 to get back to the element's own codes; at 16
                    // bits it is 0.
                    got = v >> (16 - depth.bits);
                }
                EXPECT_EQ(depth.expect[i], got) << "value " << values[i];
            }
        }
    }
}

// An integer element rewritten at a floating-point depth holds v / (2^bits - 1)
// of its own depth, and rewritten back it gives the same samples.
TEST(Cli, RewriteBetweenIntegerAndFloatDepths) {
    kestrix::test::TempDir dir;
    for (uint8_t depth : {8, 10, 12, 16}) {
        SCOPED_TRACE(int(depth));
        fixture::Layout l = fixture::sized(5, 3, true);
        l.bitDepth = depth;
        // Filled packing a exists for 10 and 12 bits only; 8 and 16-bit elements must have packing
        // 0. The way back below asks for the same packing as the source has.
        l.packing = depth == 10 || depth == 12 ? 1 : 0;
        const std::vector<uint64_t> samples = fixture::randomSamples(l, depth);
        const std::string src = dir.file("src.dpx"), mid = dir.file("mid.dpx"), back = dir.file("back.dpx");
        kestrix::test::writeFile(src, fixture::file(l, samples));
        std::string log;
        ASSERT_EQ(0, runTool("rewrite " + shellQuote(src) + " " + shellQuote(mid) + " --bits 32", &log)) << log;
        Decoded d;
        ASSERT_TRUE(decodeFile(mid, SampleType::Float32, d));
        // The top value of the source's own depth, 1023 for 10 bits. Dividing by the top of a
        // 16-bit scale instead would give slightly different floats and fail the exact comparison.
        const float max = static_cast<float>((1u << depth) - 1);
        for (size_t i = 0; i < samples.size(); ++i) {
            float x;
            std::memcpy(&x, d.samples.data() + 4 * i, 4);
            ASSERT_EQ(float(samples[i]) / max, x) << "sample " << i;
        }
        // The way back can restore every sample: a 32-bit float keeps 24 significant bits, so even
        // neighbouring 16-bit levels stay far enough apart to round to the value they came from.
        ASSERT_EQ(0, runTool("rewrite " + shellQuote(mid) + " " + shellQuote(back) + " --bits " + std::to_string(depth) +
                                 " --packing " + (l.packing ? "a" : "packed"),
                             &log))
            << log;
        Decoded a, b;
        const SampleType natural = depth == 8 ? SampleType::UInt8 : SampleType::UInt16;
        // Source and result go through the same reader and into the same type, so however it
        // widens 10 and 12-bit samples, equal codes give equal bytes.
        ASSERT_TRUE(decodeFile(src, natural, a));
        ASSERT_TRUE(decodeFile(back, natural, b));
        EXPECT_EQ(a.samples, b.samples);
        // --scale raw where nothing meets floating point is refused, and nothing is written.
        const std::string refused = dir.file("refused.dpx");
        // Exits with 1 and not 2, because the depth of the source is known only once its header
        // has been read; the command line alone is not wrong.
        EXPECT_EQ(1, runTool("rewrite " + shellQuote(src) + " " + shellQuote(refused) + " --bits 16 --scale raw", &log));
        EXPECT_NE(std::string::npos, log.find("are both integers")) << log;
        EXPECT_FALSE(std::filesystem::exists(refused));
    }
}

// No command writes over its input, however the output names it; the input
// stays as it was.
TEST(Cli, OutputIsNeverTheInput) {
    kestrix::test::TempDir dir;
    const std::string png = dir.file("in.png"), dpxFile = dir.file("in.dpx");
    std::string log;
    ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(std::vector<uint8_t>(12, 7), 2, 2, "rgb24", "rgb24", png, &log)) << log;
    ASSERT_EQ(0, runTool("encode " + shellQuote(png) + " " + shellQuote(dpxFile) + " --bits 10", &log)) << log;
    // The links give the same file a path with a different text, so comparing the names as strings
    // would not be enough to notice that output and input are one. The hard link can't be resolved
    // to another path either; only the identity of the file gives it away.
    std::filesystem::create_hard_link(png, dir.file("png-link.dpx"));
    std::filesystem::create_symlink(dpxFile, dir.file("dpx-link.dpx"));
    // Taken before any case runs, so damage done by one of them shows in that case and in all the
    // following ones.
    const std::vector<uint8_t> pngBytes = kestrix::test::readFile(png), dpxBytes = kestrix::test::readFile(dpxFile);
    // The cases cover the same path twice, another spelling of it, a hard link, and a symbolic
    // link as output and as input. The paths go to the shell without quotes, so the temporary
    // directory's path must not contain spaces.
    const std::string cases[] = {
        "encode " + png + " " + png + " --bits 8",
        "encode " + png + " " + dir.path() + "/./in.png --bits 8",
        "encode " + png + " " + dir.file("png-link.dpx") + " --bits 8",
        "rewrite " + dpxFile + " " + dpxFile + " --bits 8",
        "rewrite " + dpxFile + " " + dir.file("dpx-link.dpx") + " --bits 8",
        "rewrite " + dir.file("dpx-link.dpx") + " " + dpxFile + " --bits 8",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        EXPECT_EQ(1, runTool(args, &log));
        EXPECT_NE(std::string::npos, log.find("is the input file")) << log;
        // Both files are compared after every case, whichever of the two the command was given.
        EXPECT_EQ(pngBytes, kestrix::test::readFile(png));
        EXPECT_EQ(dpxBytes, kestrix::test::readFile(dpxFile));
    }
}

// A write that fails part way (here the file size limit) leaves an earlier
// file of that name as it was and no temporary file; so does an output that
// cannot be put in place.
TEST(Cli, FailedWriteLeavesNoPartialFile) {
    kestrix::test::TempDir dir;
    const std::string png = dir.file("in.png"), out = dir.file("out.dpx");
    std::string log;
    ASSERT_TRUE(kestrix::test::ffmpegEncodeRaw(randomBytes(64 * 64 * 6, 5), 64, 64, "rgb48le", "rgb48be", png, &log))
        << log;
    const std::vector<uint8_t> before = {'o', 'l', 'd'};
    // Stands for a file from an earlier run; it must still hold these three bytes after each
    // failed command.
    kestrix::test::writeFile(out, before);
    // 40 blocks of 512 bytes: the header fits, the 24 KiB of samples do not.
    const std::string limited = "sh -c \"trap '' XFSZ; ulimit -f 40; exec " + tool() + " ";
    for (const std::string& args : {"encode " + png + " " + out + " --bits 16",
                                    "rewrite " + dir.file("src.dpx") + " " + out + " --bits 16"}) {
        SCOPED_TRACE(args);
        // The source for rewrite is made here without the limit, since under it this file couldn't
        // be written either.
        if (args.rfind("rewrite", 0) == 0) {
            ASSERT_EQ(0, runTool("encode " + png + " " + dir.file("src.dpx") + " --bits 16", &log)) << log;
        }
        EXPECT_EQ(1, kestrix::test::run(limited + args + "\"", &log)) << log;
        EXPECT_NE(std::string::npos, log.find("cannot write " + out)) << log;
        EXPECT_EQ(before, kestrix::test::readFile(out));
    }
    std::filesystem::create_directory(dir.file("folder.dpx"));
    // With a file in it the directory can't be replaced by the finished output, so this encode
    // fails at the last step, after the data has been written.
    kestrix::test::writeFile(dir.file("folder.dpx/x"), before);
    EXPECT_EQ(1, runTool("encode " + png + " " + dir.file("folder.dpx") + " --bits 16", &log));
    // The parent directory doesn't exist, so no file can be created at all. The message checked
    // next belongs to this command, not to the one before.
    EXPECT_EQ(1, runTool("encode " + png + " " + dir.file("no/such/folder/out.dpx") + " --bits 16", &log));
    EXPECT_NE(std::string::npos, log.find("cannot create")) << log;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    // A directory iterator gives its entries in no particular order, so they are sorted before the
    // comparison. It doesn't descend into folder.dpx, whose content is not listed.
    std::sort(names.begin(), names.end());
    // The list is exact: any temporary file left behind by one of the failed commands in this
    // directory would appear as an extra name.
    EXPECT_EQ((std::vector<std::string>{"folder.dpx", "in.png", "out.dpx", "src.dpx"}), names);
}

}  // namespace
