// Files written by ffmpeg, GraphicsMagick and ImageMagick, decoded by the
// reader and compared sample for sample with ffmpeg's own decode of the same
// file (or, where ffmpeg cannot read the file, with the image it was made from
// at the file's precision).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "tests/support/testing.h"

using dpx::SampleType;

namespace {

enum class Tool { Ffmpeg, Gm, Im };

struct Case {
    const char* name;
    Tool tool;
    int depth;
    char packing;  // 'p' packed, 'a' / 'b' filled methods, '-' the tool's choice
    int components;
    bool bigEndian;
};

// What each tool writes, as found by running it.
const Case kCases[] = {
    {"ffmpeg_8_luma", Tool::Ffmpeg, 8, '-', 1, false},
    {"ffmpeg_8_rgb", Tool::Ffmpeg, 8, '-', 3, false},
    {"ffmpeg_8_rgba", Tool::Ffmpeg, 8, '-', 4, false},
    {"ffmpeg_10A_rgb_le", Tool::Ffmpeg, 10, 'a', 3, false},
    {"ffmpeg_10A_rgb_be", Tool::Ffmpeg, 10, 'a', 3, true},
    {"ffmpeg_12A_rgb_le", Tool::Ffmpeg, 12, 'a', 3, false},
    {"ffmpeg_12A_rgb_be", Tool::Ffmpeg, 12, 'a', 3, true},
    {"ffmpeg_16_luma_le", Tool::Ffmpeg, 16, '-', 1, false},
    {"ffmpeg_16_luma_be", Tool::Ffmpeg, 16, '-', 1, true},
    {"ffmpeg_16_rgb_le", Tool::Ffmpeg, 16, '-', 3, false},
    {"ffmpeg_16_rgb_be", Tool::Ffmpeg, 16, '-', 3, true},
    {"ffmpeg_16_rgba_le", Tool::Ffmpeg, 16, '-', 4, false},
    {"ffmpeg_16_rgba_be", Tool::Ffmpeg, 16, '-', 4, true},

    {"gm_8_luma_be", Tool::Gm, 8, '-', 1, true},
    {"gm_8_rgb_be", Tool::Gm, 8, '-', 3, true},
    {"gm_8_rgb_le", Tool::Gm, 8, '-', 3, false},
    {"gm_8_rgba_le", Tool::Gm, 8, '-', 4, false},
    {"gm_10p_rgb_be", Tool::Gm, 10, 'p', 3, true},
    {"gm_10p_rgb_le", Tool::Gm, 10, 'p', 3, false},
    {"gm_10p_rgba_le", Tool::Gm, 10, 'p', 4, false},
    {"gm_10p_luma_be", Tool::Gm, 10, 'p', 1, true},
    {"gm_10A_rgb_be", Tool::Gm, 10, 'a', 3, true},
    {"gm_10A_rgb_le", Tool::Gm, 10, 'a', 3, false},
    {"gm_10A_rgba_be", Tool::Gm, 10, 'a', 4, true},
    {"gm_10A_rgba_le", Tool::Gm, 10, 'a', 4, false},
    {"gm_10A_luma_le", Tool::Gm, 10, 'a', 1, false},
    {"gm_10B_rgb_be", Tool::Gm, 10, 'b', 3, true},
    {"gm_10B_rgb_le", Tool::Gm, 10, 'b', 3, false},
    {"gm_10B_luma_be", Tool::Gm, 10, 'b', 1, true},
    {"gm_12p_rgb_be", Tool::Gm, 12, 'p', 3, true},
    {"gm_12p_rgb_le", Tool::Gm, 12, 'p', 3, false},
    {"gm_12p_rgba_be", Tool::Gm, 12, 'p', 4, true},
    {"gm_12A_rgb_be", Tool::Gm, 12, 'a', 3, true},
    {"gm_12A_rgb_le", Tool::Gm, 12, 'a', 3, false},
    {"gm_12A_luma_be", Tool::Gm, 12, 'a', 1, true},
    {"gm_12B_rgb_be", Tool::Gm, 12, 'b', 3, true},
    {"gm_12B_rgba_le", Tool::Gm, 12, 'b', 4, false},
    {"gm_16_rgb_be", Tool::Gm, 16, '-', 3, true},
    {"gm_16_rgb_le", Tool::Gm, 16, '-', 3, false},
    {"gm_16_rgba_be", Tool::Gm, 16, '-', 4, true},
    {"gm_16_luma_le", Tool::Gm, 16, '-', 1, false},

    {"im_8_luma", Tool::Im, 8, '-', 1, true},
    {"im_8_rgb", Tool::Im, 8, '-', 3, true},
    {"im_8_rgba", Tool::Im, 8, '-', 4, true},
    {"im_10A_luma", Tool::Im, 10, 'a', 1, true},
    {"im_10A_rgb", Tool::Im, 10, 'a', 3, true},
    {"im_10A_rgba", Tool::Im, 10, 'a', 4, true},
    {"im_12A_luma", Tool::Im, 12, 'a', 1, true},
    {"im_12A_rgb", Tool::Im, 12, 'a', 3, true},
    {"im_16_luma", Tool::Im, 16, '-', 1, true},
    {"im_16_rgb", Tool::Im, 16, '-', 3, true},
    {"im_16_rgba", Tool::Im, 16, '-', 4, true},
};

struct Param {
    Case c;
    uint32_t width;
};

std::vector<Param> params() {
    std::vector<Param> out;
    for (const Case& c : kCases)
        for (uint32_t w : {1u, 5u, 67u}) out.push_back({c, w});
    return out;
}

constexpr uint32_t kHeight = 100;  // ffmpeg's headers are 1664 bytes; keep files above 2048

// Source samples at the case's precision, scaled up to 16 bits and rounded up,
// so that a 16-to-N-bit conversion by rounding, by truncation or by shifting
// all give back the N-bit value.
std::vector<uint16_t> sourceSamples(int depth, size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> s(n);
    for (uint16_t& v : s) {
        const uint32_t x = rng() & ((1u << depth) - 1);
        switch (depth) {
        case 8: v = static_cast<uint16_t>(x * 257); break;
        case 10: v = static_cast<uint16_t>((x * 65535 + 1022) / 1023); break;
        case 12: v = static_cast<uint16_t>((x * 65535 + 4094) / 4095); break;
        default: v = static_cast<uint16_t>(x); break;
        }
    }
    return s;
}

// A 16-bit PAM / PPM / PGM file of the samples.
std::vector<uint8_t> netpbm(const std::vector<uint16_t>& s, uint32_t w, uint32_t h, int components) {
    std::string head;
    const std::string size = std::to_string(w) + " " + std::to_string(h);
    if (components == 1) head = "P5\n" + size + "\n65535\n";
    else if (components == 3) head = "P6\n" + size + "\n65535\n";
    else
        head = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
               "\nDEPTH 4\nMAXVAL 65535\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    for (uint16_t v : s) {
        out.push_back(static_cast<uint8_t>(v >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

std::string ffmpegWriteFormat(const Case& c) {
    const std::string order = c.bigEndian ? "be" : "le";
    switch (c.depth) {
    case 8: return c.components == 1 ? "gray" : c.components == 3 ? "rgb24" : "rgba";
    case 10: return "gbrp10" + order;
    case 12: return "gbrp12" + order;
    default: return (c.components == 1 ? "gray16" : c.components == 3 ? "rgb48" : "rgba64") + order;
    }
}

std::string encodeCommand(const Case& c, const std::string& in, const std::string& out) {
    const std::string q = kestrix::test::shellQuote(in) + " ";
    const std::string depth = " -depth " + std::to_string(c.depth);
    switch (c.tool) {
    case Tool::Ffmpeg:
        return kestrix::test::ffmpeg() + " -i " + q + "-frames:v 1 -pix_fmt " + ffmpegWriteFormat(c) + " " +
               kestrix::test::shellQuote(out);
    case Tool::Gm: {
        std::string cmd = kestrix::test::gm() + " convert " + q + depth;
        if (c.components == 1) cmd += " -type Grayscale";
        if (c.packing == 'p') cmd += " -define dpx:packing-method=packed";
        if (c.packing == 'a') cmd += " -define dpx:packing-method=a";
        if (c.packing == 'b') cmd += " -define dpx:packing-method=b";
        cmd += c.bigEndian ? " -endian MSB " : " -endian LSB ";
        return cmd + kestrix::test::shellQuote(out);
    }
    case Tool::Im:
        return kestrix::test::imConvert() + " " + q + depth + " " + kestrix::test::shellQuote(out) + " 2>/dev/null";
    }
    return {};
}

// ffmpeg's native output format for the file, and whether its planes are G, B, R(, A).
std::string ffmpegReadFormat(const Case& c, bool& planar) {
    planar = false;
    if (c.depth == 8) return c.components == 1 ? "gray" : c.components == 3 ? "rgb24" : "rgba";
    if (c.depth == 16) return c.components == 1 ? "gray16le" : c.components == 3 ? "rgb48le" : "rgba64le";
    const std::string d = std::to_string(c.depth);
    if (c.components == 1) return "gray" + d + "le";
    planar = true;
    return (c.components == 3 ? "gbrp" : "gbrap") + d + "le";
}

// ffmpeg's decode as interleaved samples in file component order.
std::vector<uint32_t> ffmpegSamples(const Case& c, const std::string& path, size_t pixels, std::string* log) {
    bool planar;
    const std::string fmt = ffmpegReadFormat(c, planar);
    const std::vector<uint8_t> raw = kestrix::test::ffmpegDecode(path, fmt, log);
    const size_t bytes = c.depth == 8 ? 1 : 2;
    const size_t n = pixels * c.components;
    if (raw.size() != n * bytes) return {};
    std::vector<uint32_t> flat(n);
    for (size_t i = 0; i < n; ++i)
        flat[i] = bytes == 1 ? raw[i] : static_cast<uint32_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
    if (!planar) return flat;
    std::vector<uint32_t> out(n);
    const int plane[4] = {2, 0, 1, 3};  // R from plane 2, G from 0, B from 1, A from 3
    for (size_t p = 0; p < pixels; ++p)
        for (int k = 0; k < c.components; ++k) out[p * c.components + k] = flat[plane[k] * pixels + p];
    return out;
}

// The tool's own 16-to-10-bit conversion of every 16-bit value in each
// component, read by ffmpeg from a method A file of the same layout:
// mapping[v * components + k] is what value v becomes in component k.
// GraphicsMagick's conversion loses a step on about half the values, so the
// source cannot simply be quantised here. The ramp's lines hold whole words
// (its width is a multiple of 3): the tool's method A writer drops the samples
// of a line's last, partial word.
std::vector<uint32_t> toolTenBitMapping(const Case& c, const kestrix::test::TempDir& dir, std::string* log) {
    const uint32_t w = 255;
    const uint32_t h = (65536 + w - 1) / w;
    std::vector<uint16_t> ramp(static_cast<size_t>(w) * h * c.components, 0);
    for (uint32_t v = 0; v < 65536; ++v)
        for (int k = 0; k < c.components; ++k) ramp[v * c.components + k] = static_cast<uint16_t>(v);
    const std::string src = dir.file(c.components == 4 ? "ramp.pam" : c.components == 3 ? "ramp.ppm" : "ramp.pgm");
    const std::string out = dir.file("ramp.dpx");
    kestrix::test::writeFile(src, netpbm(ramp, w, h, c.components));
    Case filled = c;
    filled.packing = 'a';
    if (kestrix::test::run(encodeCommand(filled, src, out), log) != 0) return {};
    std::vector<uint32_t> decoded = ffmpegSamples(filled, out, static_cast<size_t>(w) * h, log);
    if (decoded.size() < 65536u * c.components) return {};
    decoded.resize(65536u * c.components);
    return decoded;
}

class InteropRead : public ::testing::TestWithParam<Param> {};

}  // namespace

TEST_P(InteropRead, MatchesOutsideDecode) {
    const Case& c = GetParam().c;
    const uint32_t w = GetParam().width;
    const size_t pixels = static_cast<size_t>(w) * kHeight;
    kestrix::test::TempDir dir;
    const std::string src = dir.file(c.components == 4 ? "source.pam" : c.components == 3 ? "source.ppm" : "source.pgm");
    const std::string dpxPath = dir.file("image.dpx");
    const auto source = sourceSamples(c.depth, pixels * c.components, w * 7 + c.depth);
    kestrix::test::writeFile(src, netpbm(source, w, kHeight, c.components));
    std::string log;
    ASSERT_EQ(kestrix::test::run(encodeCommand(c, src, dpxPath), &log), 0) << log;

    InStream stream;
    ASSERT_TRUE(stream.open(dpxPath.c_str()));
    dpx::Reader reader;
    reader.attachStream(&stream);
    ASSERT_TRUE(reader.loadHeader());
    const dpx::ElementRecord& e = reader.header.elements[0];
    // The file is what the case says the tool writes.
    ASSERT_EQ(reader.header.requiresByteSwap(), c.bigEndian);
    ASSERT_EQ(e.bitDepth, c.depth);
    ASSERT_EQ(reader.header.componentCount(0), c.components);
    ASSERT_EQ(reader.header.imageWidth(), w);
    if (c.packing != '-') {
        ASSERT_EQ(e.packing, c.packing == 'p' ? 0 : c.packing == 'a' ? 1 : 2);
    }

    const size_t n = pixels * c.components;
    std::vector<uint32_t> ours(n);
    if (c.depth == 8) {
        std::vector<uint8_t> out(n);
        ASSERT_TRUE(reader.decodeImage(out.data(), SampleType::UInt8, e.descriptor));
        for (size_t i = 0; i < n; ++i) ours[i] = out[i];
    } else {
        std::vector<uint16_t> out(n);
        ASSERT_TRUE(reader.decodeImage(out.data(), SampleType::UInt16, e.descriptor));
        for (size_t i = 0; i < n; ++i) ours[i] = out[i] >> (16 - c.depth);
    }
    // Regions decode as the same part of the whole image.
    const int32_t wi = static_cast<int32_t>(w);
    for (dpx::Region r : {dpx::Region{wi / 2, 3, wi - 1, 40}, dpx::Region{0, 97, wi / 3, 99}}) {
        const size_t cols = static_cast<size_t>(r.right - r.left + 1), rows = static_cast<size_t>(r.bottom - r.top + 1);
        const size_t size = c.depth == 8 ? 1 : 2;
        std::vector<uint8_t> part(cols * rows * c.components * size);
        ASSERT_TRUE(reader.decodeRegion(part.data(), c.depth == 8 ? SampleType::UInt8 : SampleType::UInt16, r,
                                        e.descriptor));
        for (size_t y = 0; y < rows; ++y)
            for (size_t i = 0; i < cols * c.components; ++i) {
                uint32_t v = part[(y * cols * c.components + i) * size];
                if (size == 2) v = (v | (part[(y * cols * c.components + i) * 2 + 1] << 8)) >> (16 - c.depth);
                const size_t at = ((r.top + y) * w + r.left) * c.components + i;
                ASSERT_EQ(v, ours[at]) << "region row " << y << " sample " << i;
            }
    }
    stream.close();

    std::vector<uint32_t> want;
    if (c.depth == 10 && c.packing == 'p') {
        // ffmpeg refuses 10-bit packed files: the source at 10-bit precision,
        // as the tool converts it (see toolTenBitMapping).
        const std::vector<uint32_t> mapping = toolTenBitMapping(c, dir, &log);
        ASSERT_EQ(mapping.size(), 65536u * c.components) << log;
        for (size_t i = 0; i < n; ++i) want.push_back(mapping[source[i] * c.components + i % c.components]);
    } else {
        want = ffmpegSamples(c, dpxPath, pixels, &log);
    }
    ASSERT_EQ(want.size(), n) << log;
    size_t mismatches = 0;
    for (size_t i = 0; i < n && mismatches < 10; ++i)
        if (ours[i] != want[i]) {
            ++mismatches;
            ADD_FAILURE() << "sample " << i << " (pixel " << i / c.components << ", component "
                          << i % c.components << "): ours " << ours[i] << ", expected " << want[i];
        }
}

INSTANTIATE_TEST_SUITE_P(Tools, InteropRead, ::testing::ValuesIn(params()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                             return std::string(info.param.c.name) + "_w" + std::to_string(info.param.width);
                         });

// ffmpeg puts its data at 1664, so small images make files shorter than the
// 2048-byte header. Every size of the grid whose file is, in 8-bit RGB, 8-bit
// grey and 10-bit RGB, decodes through kestrix-dpx exactly as ffmpeg decodes
// it (10-bit samples widened to 16 bits as the reader widens them).
TEST(InteropReadSmall, FfmpegFilesShorterThanTheHeader) {
    const std::string tool = std::string(KESTRIX_BINARY_DIR) + "/bin/kestrix-dpx";
    const Case formats[] = {
        {"ffmpeg_8_rgb", Tool::Ffmpeg, 8, '-', 3, false},
        {"ffmpeg_8_luma", Tool::Ffmpeg, 8, '-', 1, false},
        {"ffmpeg_10A_rgb_le", Tool::Ffmpeg, 10, 'a', 3, false},
    };
    kestrix::test::TempDir dir;
    int files = 0;
    for (const Case& c : formats) {
        for (uint32_t w : {1u, 2u, 3u, 5u, 8u, 13u, 33u, 67u}) {
            for (uint32_t h : {3u, 5u}) {
                SCOPED_TRACE(::testing::Message() << c.name << " " << w << "x" << h);
                const size_t pixels = static_cast<size_t>(w) * h;
                const std::string src = dir.file(c.components == 3 ? "source.ppm" : "source.pgm");
                const std::string dpxPath = dir.file("small.dpx");
                const std::string rawPath = dir.file("small.raw");
                const auto source = sourceSamples(c.depth, pixels * c.components, w * 13 + h);
                kestrix::test::writeFile(src, netpbm(source, w, h, c.components));
                std::string log;
                ASSERT_EQ(kestrix::test::run(encodeCommand(c, src, dpxPath), &log), 0) << log;
                if (kestrix::test::readFile(dpxPath).size() >= 2048) continue;
                ++files;

                const char* type = c.depth == 8 ? "uint8" : "uint16";
                ASSERT_EQ(kestrix::test::run(tool + " decode " + kestrix::test::shellQuote(dpxPath) + " " +
                                                 kestrix::test::shellQuote(rawPath) + " --type " + type + " 2>&1",
                                             &log),
                          0)
                    << log;
                const std::vector<uint8_t> raw = kestrix::test::readFile(rawPath);
                const std::vector<uint32_t> want = ffmpegSamples(c, dpxPath, pixels, &log);
                ASSERT_EQ(want.size(), pixels * c.components) << log;
                ASSERT_EQ(raw.size(), want.size() * (c.depth == 8 ? 1 : 2));
                size_t differing = 0;
                for (size_t i = 0; i < want.size(); ++i) {
                    const uint32_t ours = c.depth == 8 ? raw[i] : static_cast<uint32_t>(raw[2 * i] | raw[2 * i + 1] << 8);
                    const uint32_t theirs = c.depth == 8 ? want[i] : (want[i] << 6 | want[i] >> 4);
                    differing += ours != theirs;
                }
                EXPECT_EQ(differing, 0u);
            }
        }
    }
    EXPECT_EQ(files, 41);
}
