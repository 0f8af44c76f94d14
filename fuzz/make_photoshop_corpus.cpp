// Writes the seed corpus of the host targets (fuzz_photoshop_open and
// fuzz_aftereffects_import) into the folder given: a few
// small files of the kinds the plug-in opens, and copies of them cut short.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dpx/stream.h"
#include "dpx/writer.h"
#include "tests/support/dpx_fixture.h"

namespace {

struct Seed {
    const char* name;
    uint32_t width, height;
    uint8_t descriptor, bitDepth;
    uint16_t packing;
    bool bigEndian;
};

constexpr Seed kSeeds[] = {
    {"rgb-8", 7, 5, 50, 8, 0, false},
    {"rgb-10-filled-a-be", 6, 4, 50, 10, 1, true},
    {"rgba-12-packed", 5, 3, 51, 12, 0, false},
    {"luma-16", 9, 6, 6, 16, 0, true},
    {"luma-8", 6, 5, 6, 8, 0, false},
    {"abgr-16-be", 5, 4, 52, 16, 0, true},
    {"ycbcr-444-10-filled-a", 6, 3, 102, 10, 1, false},
};

bool writeSeed(const Seed& s, const std::string& path) {
    kestrix::test::fixture::Layout layout = kestrix::test::fixture::sized(s.width, s.height, s.bigEndian);
    const uint32_t top = (1u << s.bitDepth) - 1;
    layout.descriptor = s.descriptor;
    layout.bitDepth = s.bitDepth;
    layout.packing = s.packing;
    layout.transfer = 2;
    layout.colorimetric = 2;
    layout.lowData = 0;
    layout.lowQuantity = 0.0f;
    layout.highData = top;
    layout.highQuantity = 2.048f;
    const size_t count = size_t(s.width) * s.height * size_t(kestrix::test::fixture::components(layout));
    std::vector<uint16_t> wide(count);
    std::vector<uint8_t> narrow(count);
    for (size_t i = 0; i < count; ++i) {
        wide[i] = static_cast<uint16_t>((i * 2719 + 13) % (top + 1));
        narrow[i] = static_cast<uint8_t>(wide[i]);
    }
    OutStream out;
    if (!out.open(path.c_str())) return false;
    dpx::Writer w;
    kestrix::test::fixture::startFile(w, out, layout, s.name, "2026:12:22:08:00:00Z");
    const bool ok = w.writeHeader() &&
                    (s.bitDepth == 8 ? w.writeElement(0, narrow.data(), dpx::SampleType::UInt8)
                                     : w.writeElement(0, wide.data(), dpx::SampleType::UInt16)) &&
                    w.finish();
    out.close();
    return ok;
}

std::vector<char> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool writeBytes(const std::string& path, const std::vector<char>& bytes, size_t keep) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(std::min(keep, bytes.size())));
    return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_photoshop_corpus FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const Seed& s : kSeeds) {
        const std::string path = dir + "/" + s.name + ".dpx";
        if (!writeSeed(s, path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    // Cut short: inside the header, and half way through the image data.
    const std::vector<char> rgb = readAll(dir + "/rgb-8.dpx");
    const std::vector<char> rgba = readAll(dir + "/rgba-12-packed.dpx");
    const std::vector<char> luma = readAll(dir + "/luma-16.dpx");
    const bool ok = writeBytes(dir + "/short-header.dpx", rgb, 900) &&
                    writeBytes(dir + "/short-rgb-8.dpx", rgb, 2048 + (rgb.size() - 2048) / 2) &&
                    writeBytes(dir + "/short-rgba-12-packed.dpx", rgba, rgba.size() - 7) &&
                    writeBytes(dir + "/short-luma-16.dpx", luma, 2048 + 3);
    if (!ok) {
        std::fprintf(stderr, "cannot write the short copies in %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
