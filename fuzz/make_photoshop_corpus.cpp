// Writes the seed corpus of the host targets (fuzz_photoshop_open and
// fuzz_aftereffects_import) into the folder given: a few
// small files of the kinds the plug-in opens, and copies of them cut short.
#include <cstdio>
#include <string>

#include "fuzz/seed_files.h"

namespace {

using kestrix::fuzz::Seed;

constexpr Seed kSeeds[] = {
    {"rgb-8", 7, 5, 50, 8, 0, false},
    {"rgb-10-filled-a-be", 6, 4, 50, 10, 1, true},
    {"rgba-12-packed", 5, 3, 51, 12, 0, false},
    {"luma-16", 9, 6, 6, 16, 0, true},
    {"luma-8", 6, 5, 6, 8, 0, false},
    {"abgr-16-be", 5, 4, 52, 16, 0, true},
    {"ycbcr-444-10-filled-a", 6, 3, 102, 10, 1, false},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_photoshop_corpus FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const Seed& s : kSeeds) {
        const std::string path = dir + "/" + s.name + ".dpx";
        if (!kestrix::fuzz::writeSeed(s, path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    // Cut short: inside the header, and half way through the image data.
    using kestrix::fuzz::fileSize;
    using kestrix::fuzz::writeCut;
    const std::string rgb = dir + "/rgb-8.dpx", rgba = dir + "/rgba-12-packed.dpx", luma = dir + "/luma-16.dpx";
    const bool ok = writeCut(rgb, dir + "/short-header.dpx", 900) &&
                    writeCut(rgb, dir + "/short-rgb-8.dpx", 2048 + (fileSize(rgb) - 2048) / 2) &&
                    writeCut(rgba, dir + "/short-rgba-12-packed.dpx", fileSize(rgba) - 7) &&
                    writeCut(luma, dir + "/short-luma-16.dpx", 2048 + 3);
    if (!ok) {
        std::fprintf(stderr, "cannot write the short copies in %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
