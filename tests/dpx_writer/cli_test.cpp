// kestrix-dpx encode and rewrite, run as a user runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "dpx/writer.h"
#include "tests/dpx_writer/sample_buffer.h"
#include "tests/support/cli_help.h"
#include "tests/support/testing.h"

namespace {

using dpx::SampleType;
using kestrix::test::shellQuote;

std::string tool() { return std::string(KESTRIX_BINARY_DIR) + "/bin/kestrix-dpx"; }

int runTool(const std::string& args, std::string* output = nullptr) {
    return kestrix::test::run(shellQuote(tool()) + " " + args, output);
}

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
    out.samples.assign(size_t(reader.header.imageWidth()) * reader.header.imageHeight() *
                           reader.header.componentCount(0) * dpx::HeaderRecord::sampleTypeSize(type),
                       0);
    const bool ok = reader.decodeImage(out.samples.data(), type, reader.header.elements[0].descriptor);
    in.close();
    return ok;
}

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
    uint8_t descriptor;
};

void PrintTo(const PngCase& c, std::ostream* os) { *os << c.name; }

class EncodePng : public testing::TestWithParam<PngCase> {};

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

    // The same PNG at 10-bit filled B, big-endian: the top 10 bits of each sample.
    ASSERT_EQ(0, runTool("encode " + shellQuote(png) + " " + shellQuote(out) + " --bits 10 --packing b", &log)) << log;
    ASSERT_TRUE(decodeFile(out, SampleType::UInt16, d));
    EXPECT_TRUE(d.header.requiresByteSwap());  // big-endian by default
    EXPECT_EQ(2, d.header.elements[0].packing);
    for (size_t i = 0; i < size_t(w) * h * c.channels; ++i) {
        const uint32_t given = bits == 8 ? raw[i] * 257u : raw[2 * i] | raw[2 * i + 1] << 8;
        uint16_t got;
        std::memcpy(&got, d.samples.data() + 2 * i, 2);
        ASSERT_EQ(given >> 6, got >> 6u) << "sample " << i;
    }
}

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
    for (int i = 0; i < 5 * 2 * 3; ++i) values.push_back(i * 0.25 - 3.0);
    const std::vector<uint8_t> raw = kestrix::test::samplesOf(SampleType::Float32, values);
    kestrix::test::writeFile(dir.file("in.raw"), raw);
    std::string log;
    ASSERT_EQ(0, runTool("encode " + shellQuote(dir.file("in.raw")) + " " + shellQuote(dir.file("f.dpx")) +
                             " --bits 32 --width 5 --height 2 --descriptor 50 --type float32 --repeat 3",
                         &log))
        << log;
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

TEST(Cli, EncodeRefusesBadInput) {
    kestrix::test::TempDir dir;
    kestrix::test::writeFile(dir.file("in.raw"), std::vector<uint8_t>(29));
    kestrix::test::writeFile(dir.file("in.png"), std::vector<uint8_t>(29, 'x'));
    const std::string out = shellQuote(dir.file("o.dpx"));
    std::string log;
    EXPECT_EQ(1, runTool("encode " + shellQuote(dir.file("in.raw")) + " " + out +
                             " --bits 8 --width 5 --height 2 --descriptor 50 --type uint8",
                         &log));
    EXPECT_NE(std::string::npos, log.find("29 bytes, 30 expected")) << log;
    EXPECT_EQ(1, runTool("encode " + shellQuote(dir.file("in.raw")) + " " + out + " --bits 8", &log));
    EXPECT_NE(std::string::npos, log.find("--width")) << log;
    EXPECT_EQ(1, runTool("encode " + shellQuote(dir.file("in.png")) + " " + out + " --bits 8", &log));
    EXPECT_NE(std::string::npos, log.find("not a PNG")) << log;
    EXPECT_EQ(1, runTool("encode " + shellQuote(dir.file("missing.png")) + " " + out + " --bits 8", &log));
    EXPECT_NE(0, runTool("encode " + shellQuote(dir.file("in.raw")) + " " + out + " --bits 9", &log));
    EXPECT_NE(0, runTool("encode " + shellQuote(dir.file("in.raw")) + " " + out + " --bits 10 --packing c", &log));
    EXPECT_NE(0, runTool("encode " + shellQuote(dir.file("in.raw")) + " " + out + " --bits 16 --packing a", &log));
    EXPECT_NE(std::string::npos, log.find("10 and 12 bits")) << log;
}

// Grey with alpha has no element form here: refused by name, nothing written.
TEST(Cli, EncodeRefusesGreyWithAlpha) {
    kestrix::test::TempDir dir;
    const std::string png = dir.file("ya.png"), out = dir.file("o.dpx");
    std::string log;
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
    std::vector<uint16_t> samples(w * h * 4);
    std::mt19937 rng(3);
    for (uint16_t& s : samples) s = static_cast<uint16_t>(rng());
    {
        OutStream out;
        ASSERT_TRUE(out.open(src.c_str()));
        dpx::Writer writer;
        writer.setOutStream(&out);
        writer.setFileInformation("src.dpx", "2020:01:02:03:04:05UTC", "scanner", "the project", "(c) studio",
                                  0xFFFFFFFF, true);
        writer.setImageSize(w, h);
        std::strcpy(writer.header.inputDevice, "film scanner");
        std::strcpy(writer.header.frameId, "reel 7");
        writer.header.timeCode = 0x01020304;
        writer.header.frameRate = 24.0f;
        writer.header.dittoKey = 0;
        // Section sizes another writer left undefined or wrong: this file's own are written.
        writer.header.genericSize = 0xFFFFFFFF;
        writer.header.industrySize = 0;
        writer.defineElement(0, 51, 16, 2, 4, 0, 0, 0, 0, 0.0f, 65535, 1.0f, 6, 10);
        std::strcpy(writer.header.elements[0].description, "plate");
        std::vector<uint8_t> buffer;  // lines carry the 6-byte end-of-line gap
        for (uint32_t k = 0; k < h; ++k) {
            const uint8_t* line = reinterpret_cast<const uint8_t*>(samples.data() + k * w * 4);
            buffer.insert(buffer.end(), line, line + w * 4 * 2);
            buffer.insert(buffer.end(), 6, 0);
        }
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
    EXPECT_STREQ("plate", hd.elements[0].description);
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
    EXPECT_EQ(1664u, hd.genericSize);
    EXPECT_EQ(384u, hd.industrySize);
    EXPECT_EQ(0u, hd.userSize);
    EXPECT_EQ(2048u, hd.imageOffset);
    EXPECT_EQ(2048u + h * 4 * ((w * 4 + 2) / 3), hd.fileSize);
    for (size_t i = 0; i < samples.size(); ++i) {
        uint16_t got;
        std::memcpy(&got, d.samples.data() + 2 * i, 2);
        ASSERT_EQ(samples[i] >> 6, got >> 6) << "sample " << i;
    }
}

TEST(Cli, RewriteRefusesWhatItCannotRead) {
    kestrix::test::TempDir dir;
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

TEST(Cli, VersionAndSubcommandDescriptions) {
    std::string out;
    EXPECT_EQ(0, runTool("--version", &out));
    EXPECT_EQ("kestrix-dpx " KESTRIX_VERSION "\n", out);
    EXPECT_EQ(0, runTool("--help", &out));
    const auto listed = kestrix::test::listedSubcommands(out);
    std::vector<std::string> names;
    for (const auto& command : listed) {
        names.push_back(command.name);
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

TEST(Cli, PackedIsTheOnePackingOfWholeUnitDepths) {
    const WholeUnitCase cases[] = {{8, "uint8", SampleType::UInt8},
                                   {16, "uint16", SampleType::UInt16},
                                   {32, "float32", SampleType::Float32},
                                   {64, "float64", SampleType::Float64}};
    kestrix::test::TempDir dir;
    std::string log;
    const int usageError = runTool("encode in.raw out.dpx --bits 9", &log);
    EXPECT_EQ(2, usageError);
    for (const WholeUnitCase& c : cases) {
        SCOPED_TRACE(c.bits);
        const uint32_t w = 5, h = 2;
        std::vector<double> values;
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
            EXPECT_FALSE(std::filesystem::exists(refused));
        }
    }
}

}  // namespace
