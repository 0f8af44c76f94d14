// kestrix-host aftereffects import and export, as a person runs them.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "hosts/common/png_file.h"
#include "plugin_common/host_range.h"
#include "tests/aftereffects/plugin_support.h"
#include "tests/support/cli_help.h"
#include "tests/support/testing.h"

namespace kestrix::test::aeplugin {
namespace {

using kestrix::plugin::fromHost16;
using kestrix::plugin::toHost16;

// The macro has to expand to a string literal, because it is joined to the path by literal
// concatenation.
const std::string kTool = KESTRIX_BINARY_DIR "/bin/kestrix-host";

// The arguments are pasted in as shell text. Callers therefore pass paths through shellQuote, and
// can add a redirection, as the interactive test does.
int aftereffects(const std::string& arguments, std::string* output = nullptr) {
    return run(kTool + " aftereffects " + arguments, output);
}

// The parser throws on text that is not JSON from start to end, so a stray line printed among the
// report fails the calling test.
nlohmann::json jsonOf(const std::string& output) { return nlohmann::json::parse(output); }

// Flattens the image in its own sample order, so a whole picture can be compared with one vector
// such as the result of pngSamplesOf.
std::vector<uint16_t> valuesOf(const kestrix::png::Image& image) {
    std::vector<uint16_t> values(image.sampleCount());
    for (size_t i = 0; i < values.size(); ++i) values[i] = image.sample(i);
    return values;
}

// The RGBA PNG samples of a world: 8 bits as they are, 16 bits through
// fromHost16, floats clamped and scaled to 65535, rounded.
std::vector<uint16_t> pngSamplesOf(const ae::WorldImage& world) {
    // Channels are fetched by their named index, so the result is in red, green, blue, alpha order
    // whatever order the world stores them in.
    std::vector<uint16_t> out;
    for (int32_t y = 0; y < world.height; ++y)
        for (int32_t x = 0; x < world.width; ++x)
            for (int c : {ae::kRed, ae::kGreen, ae::kBlue, ae::kAlpha}) {
                const float v = world.at(x, y, c);
                switch (world.depth) {
                case ae::WorldDepth::Bits8: out.push_back(uint16_t(v)); break;
                case ae::WorldDepth::Bits16: out.push_back(fromHost16(uint16_t(v))); break;
                case ae::WorldDepth::Float32:
                    // The clamp has to come before the conversion, since a float world may hold
                    // values below 0 or above 1 that would not fit 16 bits. 0.5 gives 32767.5,
                    // which lround takes to 32768.
                    out.push_back(uint16_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)));
                    break;
                }
            }
    return out;
}

// Each case writes one file, imports it once with --json and checks the report: the input's
// description, the type texts, the draw, and what was still held at the end.
TEST(KestrixHostAeCli, ImportReportsTheFootage) {
    TempDir dir;
    // The fields up to interlaced go into the file; those from depth on are what the report should
    // say about it.
    struct Case {
        const char* name;
        uint8_t descriptor, bitDepth;
        uint16_t packing, orientation;
        bool bigEndian;
        uint32_t aspectH, aspectV;
        uint8_t interlaced;
        int depth, width, height;
        std::vector<int> hsf;  // empty: none set
        const char* subType;
    };
    // The expected depth is the channel count times 8 or 16. RGB at 10 bits is held at 16 bits a
    // channel, 3 x 16 = 48, and 8 bits with alpha give 4 x 8 = 32. An aspect of 1:1 and one with
    // all bits set both leave hsf unset, while 2:1 and 10:11 come back as pairs.
    const Case cases[] = {
        {"rgb 10 filled A be", 50, 10, 1, 0, true, 2, 1, 1, 48, 7, 5, {2, 1}, "10-bit, Fill Method A, Big Endian"},
        {"rgba 8", 51, 8, 0, 0, false, 1, 1, 0, 32, 7, 5, {}, "8-bit, Packed, Little Endian"},
        {"abgr 16 be", 52, 16, 0, 0, true, 0xFFFFFFFF, 0xFFFFFFFF, 255, 64, 7, 5, {}, "16-bit, Packed, Big Endian"},
        {"rgb 12 filled B, transposed", 50, 12, 2, 5, false, 10, 11, 0, 48, 5, 7, {10, 11}, "12-bit, Fill Method B, Little Endian"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is laid out as 7 by 5 in each case. The last case expects 5 by 7, because its
        // orientation swaps the axes.
        fixture::Layout f = fixture::sized(7, 5, c.bigEndian);
        f.descriptor = c.descriptor;
        f.bitDepth = c.bitDepth;
        f.packing = c.packing;
        f.orientation = c.orientation;
        const std::string dpx = dir.file("a.dpx");
        writeDpx(dpx, f, 3, [&](dpx::HeaderRecord& h) {
            h.pixelAspectRatio[0] = c.aspectH;
            h.pixelAspectRatio[1] = c.aspectV;
            h.interlaced = c.interlaced;
        });
        std::string output;
        ASSERT_EQ(aftereffects("import " + shellQuote(dpx) + " --json", &output), 0) << output;
        const nlohmann::json j = jsonOf(output);
        EXPECT_EQ(j["importable"], true);
        const nlohmann::json& in = j["inSpec"];
        EXPECT_EQ(in["depth"], c.depth);
        EXPECT_EQ(in["width"], c.width);
        EXPECT_EQ(in["height"], c.height);
        EXPECT_EQ(in["duration"], nlohmann::json::parse("[0, 100]"));
        EXPECT_EQ(in["interlace"]["signature"], "FIEL");
        EXPECT_EQ(in["interlace"]["version"], 1);
        // Just the value 1 counts as interlaced: the 255 of the third case must give type 0, as 0
        // does.
        EXPECT_EQ(in["interlace"]["type"], c.interlaced == 1 ? 1 : 0);
        EXPECT_EQ(in["interlace"]["order"], 1);
        // A missing aspect is reported as null, not as an empty array, so it needs its own check.
        if (c.hsf.empty()) EXPECT_TRUE(in["hsf"].is_null()) << in["hsf"];
        else EXPECT_EQ(in["hsf"], nlohmann::json(c.hsf));
        EXPECT_EQ(in["size"], readFile(dpx).size());
        EXPECT_EQ(j["info"]["type"], "Kestrix file");
        EXPECT_EQ(j["info"]["sub_type"], c.subType);
        EXPECT_EQ(j["draw"]["result"], 0);
        // No --world is given, so the draw goes into an 8-bit world even when the file has 16
        // bits.
        EXPECT_EQ(j["draw"]["world"]["depth"], "8");
        EXPECT_EQ(j["draw"]["world"]["width"], c.width);
        // A correct picture is not enough: the import also fails here if memory is still
        // outstanding or a suite was not released.
        const nlohmann::json& accounting = j["accounting"];
        EXPECT_EQ(accounting["clean"], true) << accounting["problems"];
        EXPECT_TRUE(accounting["memory"]["outstanding"].empty());
        EXPECT_TRUE(accounting["suites"]["unreleased"].empty());
        EXPECT_EQ(accounting["deathHookResult"], 0);
    }
}

// The expected picture is worked out from the samples writeDpx returned, through expectedFrame and
// pngSamplesOf, so no stored image is needed. The 12-bit source has more precision than an 8-bit
// world can hold, so the reduction is covered as well.
TEST(KestrixHostAeCli, DrawnWorldAsPngAtEveryDepthAndSize) {
    TempDir dir;
    fixture::Layout f = fixture::sized(5, 3);
    f.descriptor = 51;
    f.bitDepth = 12;
    const std::string dpx = dir.file("a.dpx");
    const std::vector<uint64_t> samples = writeDpx(dpx, f, 9);
    // The number goes on the command line and the enum to expectedFrame, so both must name the
    // same depth.
    struct Case {
        int world;
        ae::WorldDepth depth;
    };
    for (const Case c : {Case{8, ae::WorldDepth::Bits8}, Case{16, ae::WorldDepth::Bits16},
                         Case{32, ae::WorldDepth::Float32}}) {
        SCOPED_TRACE(c.world);
        const std::string png = dir.file("a.png");
        std::string output;
        ASSERT_EQ(aftereffects("import " + shellQuote(dpx) + " --world " + std::to_string(c.world) + " --out " +
                                   shellQuote(png),
                               &output),
                  0)
            << output;
        kestrix::png::Image image;
        ASSERT_TRUE(kestrix::png::read(png, image));
        EXPECT_EQ(image.channels, 4);
        // PNG has no float samples, so a 32-bit world is saved at 16 bits too.
        EXPECT_EQ(image.bitDepth, c.world == 8 ? 8 : 16);
        EXPECT_EQ(valuesOf(image), pngSamplesOf(expectedFrame(f, samples, c.depth)));

        // A world of another size: the host scales the full frame into it.
        ASSERT_EQ(aftereffects("import " + shellQuote(dpx) + " --json --size 3x2 --world " + std::to_string(c.world) +
                                   " --out " + shellQuote(png),
                               &output),
                  0)
            << output;
        const nlohmann::json j = jsonOf(output);
        EXPECT_EQ(j["draw"]["world"]["width"], 3);
        EXPECT_EQ(j["draw"]["world"]["height"], 2);
        // The same path and image are used again. The first run left a 5 by 3 picture there, so
        // finding 3 by 2 also shows that the file was written anew. The scaled pixels themselves
        // are not compared.
        ASSERT_TRUE(kestrix::png::read(png, image));
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
    }
}

// The demo's samples, drawn into 16-bit worlds, give ffmpeg's decode through the
// host's 16-bit range; an 8-bit world gives ffmpeg's 8-bit decode.
TEST(KestrixHostAeCli, DemoSamplesImportAsFfmpegDecodesThem) {
    TempDir dir;
    std::string output;
    ASSERT_EQ(run(KESTRIX_BINARY_DIR "/bin/kestrix-demo samples " + shellQuote(dir.path()), &output), 0) << output;
    struct Case {
        const char* name;
        int world;
        const char* ffmpegFormat;
        int channels;
    };
    // Each name must be a file the demo writes. The ffmpeg format has to agree with the world's
    // bits and with the channel count, because the loops below step through the raw bytes by those
    // two numbers: rgb48le is 2 bytes a sample and 3 samples a pixel.
    const Case cases[] = {{"rgb8", 8, "rgb24", 3},
                          {"rgb10-filled-a-be", 16, "rgb48le", 3},
                          {"rgba12-packed", 16, "rgba64le", 4},
                          {"luma16", 16, "gray16le", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dpx = dir.file(std::string(c.name) + ".dpx");
        const std::string png = dir.file(std::string(c.name) + ".png");
        ASSERT_EQ(aftereffects("import " + shellQuote(dpx) + " --world " + std::to_string(c.world) + " --out " +
                                   shellQuote(png),
                               &output),
                  0)
            << output;
        const std::vector<uint8_t> raw = ffmpegDecode(dpx, c.ffmpegFormat, &output);
        ASSERT_FALSE(raw.empty()) << output;
        const size_t bytes = c.world / 8;
        std::vector<uint16_t> decoded;
        for (size_t i = 0; i < raw.size(); i += bytes) {
            // The 16-bit formats here are little-endian, low byte first: bytes 34 12 make 0x1234.
            const uint16_t v = bytes == 1 ? raw[i] : uint16_t(raw[i] | (raw[i + 1] << 8));
            // A 16-bit world holds 0..32768, so the import loses some precision on the way to the
            // PNG. Sending ffmpeg's value there and back loses the same amount; compared directly,
            // many samples would differ in their lowest bits.
            decoded.push_back(bytes == 1 ? v : fromHost16(toHost16(v)));
        }
        std::vector<uint16_t> expected;
        const uint16_t opaque = c.world == 8 ? 255 : 65535;
        for (size_t p = 0; p < decoded.size(); p += size_t(c.channels)) {
            // A gray file has one sample a pixel, which is repeated for the three colours, and a
            // file without alpha is expected to come out opaque. The gray value v thus becomes v,
            // v, v, 65535 in a 16-bit world.
            for (int k = 0; k < 3; ++k) expected.push_back(decoded[p + (c.channels == 1 ? 0 : size_t(k))]);
            expected.push_back(c.channels == 4 ? decoded[p + 3] : opaque);
        }
        kestrix::png::Image image;
        ASSERT_TRUE(kestrix::png::read(png, image));
        EXPECT_EQ(valuesOf(image), expected);
    }
}

// A file the plug-in wrote, read back: its header, and element 0 decoded to 16 bits.
struct WrittenFile {
    bool read = false;
    dpx::HeaderRecord header;
    std::vector<uint16_t> samples;
};

// read stays false when the open, the header or the decode fails, so callers assert it before they
// look at the other fields.
WrittenFile readBack(const std::string& path) {
    WrittenFile file;
    InStream stream;
    if (!stream.open(path.c_str())) return file;
    dpx::Reader reader;
    reader.attachStream(&stream);
    if (reader.loadHeader()) {
        const dpx::HeaderRecord& h = reader.header;
        file.header = h;
        // The first factor is widened before the multiplication, so the product is formed in
        // size_t and not in the header's narrower type.
        file.samples.resize(size_t(h.pixelsPerLine) * h.linesPerElement * size_t(h.componentCount(0)));
        // Asking for the element's own descriptor keeps the file's channels: a file with alpha
        // yields four samples a pixel, an RGB file three. The comparison in the export test relies
        // on this.
        file.read = reader.decodeImage(file.samples.data(), dpx::SampleType::UInt16, h.elements[0].descriptor);
    }
    reader.attachStream(nullptr);
    return file;
}

// A PNG of random samples at 8 or 16 bits, RGBA.
kestrix::png::Image randomPng(uint32_t width, uint32_t height, int bitDepth, uint32_t seed) {
    kestrix::png::Image png;
    png.reset(width, height, 4, bitDepth);
    uint32_t state = seed;
    for (size_t i = 0; i < png.sampleCount(); ++i) {
        // A linear congruential step, wrapping modulo 2^32 as unsigned arithmetic does, so a seed
        // gives the same picture on each run and a failure can be repeated. The sample is taken
        // from the top bits, because the low bits of such a generator repeat after a short cycle.
        state = state * 1664525u + 1013904223u;
        png.setSample(i, uint16_t(state >> (bitDepth == 8 ? 24 : 16)));
    }
    return png;
}

// What a world of `worldBits` holds for PNG sample v: the PNG's own depth as it
// is (16 bits in the host's range), another depth as the host converts worlds.
uint16_t worldValue(uint16_t v, int pngBits, int worldBits) {
    // The host's 16-bit range ends at 32768, hence the factor and the shift by 15; the added
    // constants round to the nearest value. An 8-bit 128 becomes (128 * 32768 + 128) / 255 =
    // 16448, and 16448 goes back to (16448 * 255 + 16384) >> 15 = 128. worldBits must be 8 or 16.
    const uint16_t own = pngBits == 8 ? v : toHost16(v);
    if (pngBits == worldBits) return own;
    return worldBits == 16 ? uint16_t((uint32_t(own) * 32768 + 128) / 255) : uint16_t((uint32_t(own) * 255 + 16384) >> 15);
}

// The sample a reader decodes to 16 bits from a file of `bits` written from the world value.
uint16_t decodedValue(uint16_t world, int worldBits, int bits) {
    if (worldBits == 8) return uint16_t(fixture::widen16(8, world));  // 8-bit worlds are written at 8 bits here
    // The file keeps the top bits, cut off and not rounded: at 10 bits 0x1234 is stored as 0x1234
    // >> 6 = 0x48. widen16 then spreads the stored value over 16 bits again, as the decoded
    // samples are.
    return uint16_t(fixture::widen16(uint8_t(bits), fromHost16(world) >> (16 - bits)));
}

// Each case exports one random PNG with the dialog answered from the command line, then checks the
// result twice: in the JSON report and in the file itself, header and samples.
TEST(KestrixHostAeCli, ExportWritesWhatTheDialogChose) {
    TempDir dir;
    // pngBits is the depth of the input. magic, bits, packing and descriptor are looked for in the
    // written header, the remaining expectations in the report.
    struct Case {
        const char* arguments;
        int pngBits;
        uint32_t magic;
        int bits, packing, descriptor;
        int depth;  // after the dialog
        int worldBits;
        bool interacted;
        const char* subType;
    };
    // The magic is compared as the reader holds it in memory, so a big-endian file shows the
    // swapped value. That is how the byte order of the output is checked.
    const uint32_t be = dpx::kMagicSwapped, le = dpx::kMagicMachine;
    // A packing chosen together with 16 bits has no effect: that case asks for b but expects
    // packing 0 and no packing in the text. The line break in the sub type stays even when nothing
    // follows it, as in "8-bit\n".
    const Case cases[] = {
        {"--bits 10 --packing a --big-endian", 16, be, 10, 1, 50, 48, 16, true, "10-bit\nFill Method A, Big Endian"},
        {"--bits 12 --packing b --alpha", 16, le, 12, 2, 51, 64, 16, true, "12-bit\nFill Method B"},
        {"--bits 10 --packing packed --alpha --big-endian", 16, be, 10, 0, 51, 64, 16, true, "10-bit\nPacked, Big Endian"},
        {"--bits 16 --packing b --big-endian --alpha", 16, be, 16, 0, 51, 64, 16, true, "16-bit\nBig Endian"},
        {"--bits 8", 8, le, 8, 0, 50, 24, 8, true, "8-bit\n"},
        {"--bits 8 --alpha --big-endian", 8, be, 8, 0, 51, 32, 8, true, "8-bit\nBig Endian"},
        // 10 bits raise an 8-bit output to 16 bits per channel; the 8-bit PNG is converted.
        {"--bits 12 --packing a --alpha", 8, le, 12, 1, 51, 64, 16, true, "12-bit\nFill Method A"},
        {"--world 16 --bits 16 --alpha", 8, le, 16, 0, 51, 64, 16, true, "16-bit\n"},
        {"--world 8 --bits 8 --alpha", 16, le, 8, 0, 51, 32, 8, true, "8-bit\n"},
        // Cancel keeps the new output's options: 10-bit packed little-endian.
        {"--bits 12 --packing b --big-endian --cancel", 16, le, 10, 0, 50, 48, 16, false, "10-bit\nPacked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const kestrix::png::Image png = randomPng(6, 3, c.pngBits, 11);
        const std::string in = dir.file("in.png"), out = dir.file("out.dpx");
        ASSERT_TRUE(kestrix::png::write(in, png));
        std::string output;
        ASSERT_EQ(aftereffects("export " + shellQuote(in) + " " + shellQuote(out) + " --json " + c.arguments, &output),
                  0)
            << output;
        const nlohmann::json j = jsonOf(output);
        EXPECT_EQ(j["info"]["type"], "Kestrix");
        EXPECT_EQ(j["info"]["sub_type"], c.subType);
        EXPECT_EQ(j["depth"], c.depth);
        EXPECT_EQ(j["world"], std::to_string(c.worldBits));
        EXPECT_EQ(j["userInteracted"], c.interacted);
        // The dialog is shown in the cancelled case too; userInteracted is what tells the two
        // outcomes apart.
        EXPECT_EQ(j["dialogShown"], true);
        ASSERT_EQ(j["frames"].size(), 1u);
        EXPECT_EQ(j["frames"][0]["file"], out);
        EXPECT_EQ(j["frames"][0]["result"], 0);
        EXPECT_EQ(j["accounting"]["clean"], true) << j["accounting"]["problems"];

        const WrittenFile file = readBack(out);
        // Asserted, since the header and the samples mean nothing when the file could not be read.
        ASSERT_TRUE(file.read);
        const dpx::HeaderRecord& h = file.header;
        EXPECT_EQ(h.magic, c.magic);
        EXPECT_EQ(h.elements[0].descriptor, c.descriptor);
        EXPECT_EQ(h.elements[0].bitDepth, c.bits);
        EXPECT_EQ(h.elements[0].packing, c.packing);
        EXPECT_EQ(h.pixelsPerLine, 6u);
        EXPECT_EQ(h.linesPerElement, 3u);
        // The PNG has an alpha channel in each case, filled with random values. Without --alpha
        // the fourth sample is simply left out, and the colours are expected unchanged, not
        // multiplied by it.
        const int channels = c.descriptor == 51 ? 4 : 3;
        std::vector<uint16_t> expected;
        // Rows, then pixels, then channels: the order in which readBack returns the samples.
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 6; ++x)
                for (int k = 0; k < channels; ++k)
                    expected.push_back(decodedValue(worldValue(png.at(x, y, k), c.pngBits, c.worldBits), c.worldBits, c.bits));
        EXPECT_EQ(file.samples, expected);
    }
}

TEST(KestrixHostAeCli, ExportFieldsAndSequences) {
    TempDir dir;
    const std::string in = dir.file("in.png");
    ASSERT_TRUE(kestrix::png::write(in, randomPng(4, 2, 16, 5)));
    std::string output;
    const std::string pattern = dir.file("plate_####.dpx");
    ASSERT_EQ(aftereffects("export " + shellQuote(in) + " " + shellQuote(pattern) +
                               " --json --frames 3 --fps 25 --par 10/11 --interlaced --bits 16",
                           &output),
              0)
        << output;
    const nlohmann::json j = jsonOf(output);
    // Asserted, because the loop indexes the frames and a const JSON array must not be read past
    // its end.
    ASSERT_EQ(j["frames"].size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The four '#' become the frame number padded to four digits, counted from 0:
        // plate_0000.dpx to plate_0002.dpx. The fixed "000" works for up to ten frames.
        const std::string file = dir.file("plate_000" + std::to_string(i) + ".dpx");
        EXPECT_EQ(j["frames"][i]["file"], file);
        EXPECT_EQ(j["frames"][i]["result"], 0);
        const WrittenFile written = readBack(file);
        ASSERT_TRUE(written.read);
        // 25 and 24 are exact as floats, so plain equality is right here; a rate such as 23.976
        // would need a tolerance.
        EXPECT_EQ(written.header.frameRate, 25.0f);
        EXPECT_EQ(written.header.pixelAspectRatio[0], 10u);
        EXPECT_EQ(written.header.pixelAspectRatio[1], 11u);
        EXPECT_EQ(written.header.interlaced, 1);
    }
    // Without options: 24 frames a second, square pixels, progressive.
    const std::string single = dir.file("single.dpx");
    ASSERT_EQ(aftereffects("export " + shellQuote(in) + " " + shellQuote(single), &output), 0) << output;
    const WrittenFile written = readBack(single);
    ASSERT_TRUE(written.read);
    EXPECT_EQ(written.header.frameRate, 24.0f);
    EXPECT_EQ(written.header.pixelAspectRatio[0], 1u);
    EXPECT_EQ(written.header.interlaced, 0);
}

// A person at the terminal: "3" the 12-bit button, "5" then "3" the list's third
// item, arrow down to the check box, space checks it, "o" is OK.
TEST(KestrixHostAeCli, InteractiveDialogAtTheTerminal) {
    TempDir dir;
    const std::string in = dir.file("in.png"), out = dir.file("out.dpx"), keys = dir.file("keys");
    ASSERT_TRUE(kestrix::png::write(in, randomPng(4, 2, 16, 5)));
    // The hex escape ends at '[', which is no hex digit, so the bytes are ESC [ B, the arrow key.
    // The blank after it is the space bar and has to stay.
    const std::string typed = "3\n5\n3\n\x1b[B o";
    writeFile(keys, std::vector<uint8_t>(typed.begin(), typed.end()));
    std::string output;
    // Standard input comes from the file of keys, so the test needs no real terminal.
    ASSERT_EQ(aftereffects("export " + shellQuote(in) + " " + shellQuote(out) + " --interactive < " + shellQuote(keys),
                           &output),
              0)
        << output;
    // The button picked by the first key must show as selected in the dialog drawn on the output,
    // not just in the file.
    EXPECT_NE(output.find("(*) 12-bit"), std::string::npos) << output;
    const WrittenFile written = readBack(out);
    ASSERT_TRUE(written.read);
    // What the keys chose, seen in the file: the check box gives the big-endian magic, and the
    // third list item is packing 2, after 0 for packed and 1 for method A.
    EXPECT_EQ(written.header.magic, dpx::kMagicSwapped);
    EXPECT_EQ(written.header.elements[0].bitDepth, 12);
    EXPECT_EQ(written.header.elements[0].packing, 2);

    // With --json the dialog is drawn on standard error and the report stays whole.
    ASSERT_EQ(run("{ " + kTool + " aftereffects export " + shellQuote(in) + " " + shellQuote(out) +
                      " --json --interactive < " + shellQuote(keys) + " 2>/dev/null; }",
                  &output),
              0)
        << output;
    // Dialog text on standard output would make jsonOf throw, so the parse itself shows that the
    // report came alone.
    EXPECT_EQ(jsonOf(output)["userInteracted"], true);
}

TEST(KestrixHostAeCli, ExitCodes) {
    TempDir dir;
    fixture::Layout f = fixture::sized(3, 2);
    const std::string good = dir.file("good.dpx");
    writeDpx(good, f);
    const std::string bad = dir.file("bad.dpx");
    // This file and the next fail at different stages. A wrong magic is turned away as not
    // importable, while the right magic with no header behind it passes that test and fails later,
    // in AEIO_InitInSpecFromFile.
    writeFile(bad, {'N', 'O', 'P', 'E', 0, 0, 0, 0});
    const std::string shortDpx = dir.file("short.dpx");
    writeFile(shortDpx, {'S', 'D', 'P', 'X', 0, 0, 0, 0});
    const std::string png = dir.file("in.png");
    ASSERT_TRUE(kestrix::png::write(png, randomPng(2, 2, 8, 1)));
    struct Case {
        std::string arguments;
        int code;
        const char* says;  // in the output, when given
    };
    // The codes are 0 for success, 1 when the import or export itself fails, and 2 when the
    // command cannot be run as given. A missing DPX file therefore gives 1, as the import refuses
    // it, but a missing PNG gives 2. Several frames need a '#' in the output name, or they would
    // all go to one file.
    const Case cases[] = {
        {"import " + shellQuote(good) + " --plugin " + shellQuote(kPlugin), 0, nullptr},
        {"import " + shellQuote(bad), 1, "is not importable"},
        {"import " + shellQuote(shortDpx), 1, "AEIO_InitInSpecFromFile returned 9997"},
        {"import " + shellQuote(dir.file("missing.dpx")), 1, "is not importable"},
        {"import " + shellQuote(good) + " --plugin " + shellQuote(dir.file("none.aex")), 1, nullptr},
        {"import " + shellQuote(good) + " --world 12", 2, nullptr},
        {"import " + shellQuote(good) + " --size 0x3", 2, "--size"},
        {"import " + shellQuote(good) + " --size 3", 2, "--size"},
        {"import", 2, nullptr},
        {"export " + shellQuote(png) + " " + shellQuote(dir.file("o.dpx")), 0, nullptr},
        {"export " + shellQuote(png) + " " + shellQuote(dir.file("no/such/folder/o.dpx")), 1,
         "AEIO_OutputFrame returned 9995"},
        {"export " + shellQuote(dir.file("missing.png")) + " " + shellQuote(dir.file("o.dpx")), 2, nullptr},
        {"export " + shellQuote(png) + " " + shellQuote(dir.file("o.dpx")) + " --packing c", 2, nullptr},
        {"export " + shellQuote(png) + " " + shellQuote(dir.file("o.dpx")) + " --bits 14", 2, nullptr},
        {"export " + shellQuote(png) + " " + shellQuote(dir.file("o.dpx")) + " --world 32", 2, nullptr},
        {"export " + shellQuote(png) + " " + shellQuote(dir.file("o.dpx")) + " --par 1/0", 2, "--par"},
        {"export " + shellQuote(png) + " " + shellQuote(dir.file("o.dpx")) + " --fps 0", 2, "--fps"},
        {"export " + shellQuote(png) + " " + shellQuote(dir.file("o.dpx")) + " --frames 2", 2, "'#'"},
        {"export " + shellQuote(png) + " " + shellQuote(dir.file("o.dpx")) + " --cancel --interactive", 2, nullptr},
        {"", 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        std::string output;
        EXPECT_EQ(aftereffects(c.arguments, &output), c.code) << output;
        // A null entry means that just the exit code matters, and find must not be given a null
        // pointer.
        if (c.says) {
            EXPECT_NE(output.find(c.says), std::string::npos) << output;
        }
    }
}

TEST(KestrixHostAeCli, SubcommandDescriptions) {
    std::string output;
    EXPECT_EQ(run(kTool + " aftereffects --help", &output), 0);
    const auto listed = kestrix::test::listedSubcommands(output);
    // The exact count also guards the loop below, which would pass without checking anything if no
    // subcommand were recognised in the help text. It has to change when a subcommand is added.
    EXPECT_EQ(listed.size(), 2u) << output;
    // An empty string from descriptionStyleFault means no fault; otherwise the failure message
    // shows the fault beside the command and its description.
    for (const auto& command : listed)
        EXPECT_EQ(kestrix::test::descriptionStyleFault(command.description), "")
            << "kestrix-host aftereffects " << command.name << ": " << command.description;
}

}  // namespace
}  // namespace kestrix::test::aeplugin
