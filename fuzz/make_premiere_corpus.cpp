// Writes the seed corpus of fuzz_premiere_import into the folder given: small
// files of the kinds the importer reads, with the header fields its time
// information comes from, one tall enough for three bands of rows, and copies
// cut short (in the header, in the data, in the last band).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz/seed_files.h"

namespace {

using kestrix::fuzz::Seed;
using kestrix::test::fixture::HeaderEdit;

struct PremiereSeed {
    Seed seed;
    HeaderEdit edit;
};

void timed(dpx::HeaderRecord& h) {
    h.frameRate = 23.976f;
    h.setTimeCodeText("01:00:00:00");
    h.interlaced = 1;
    h.pixelAspectRatio[0] = 10;
    h.pixelAspectRatio[1] = 11;
    std::strcpy(h.project, "a project");
    std::strcpy(h.slateInfo, "reel 7");
}

void dropFrame(dpx::HeaderRecord& h) {
    h.frameRate = 29.97f;
    h.setTimeCodeText("00:01:00;02");
}

void noRate(dpx::HeaderRecord& h) { h.frameRate = 0.0f; }

const PremiereSeed kSeeds[] = {
    {{"rgb-8", 7, 5, 50, 8, 0, false}, {}},
    {{"rgb-10-filled-a-be-timed", 6, 4, 50, 10, 1, true}, timed},
    {{"rgba-8-drop-frame", 4, 3, 51, 8, 0, false}, dropFrame},
    {{"rgb-10-packed", 5, 3, 50, 10, 0, false}, {}},
    {{"rgb-12-filled-b-be", 3, 3, 50, 12, 2, true}, {}},
    {{"rgba-12-packed", 5, 3, 51, 12, 0, false}, {}},
    {{"rgb-16-no-rate", 3, 2, 50, 16, 0, false}, noRate},
    {{"abgr-16-be", 5, 4, 52, 16, 0, true}, {}},
    {{"luma-8", 6, 5, 6, 8, 0, false}, {}},
    {{"ycbcr-444-10-filled-a", 6, 3, 102, 10, 1, false}, {}},
    {{"tall-rgb-16", 2, 2100, 50, 16, 0, false}, {}},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_premiere_corpus FOLDER\n");
        return 2;
    }
    const std::string dir = argv[1];
    for (const PremiereSeed& s : kSeeds) {
        const std::string path = dir + "/" + s.seed.name + ".dpx";
        if (!kestrix::fuzz::writeSeed(s.seed, path, s.edit)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    using kestrix::fuzz::fileSize;
    using kestrix::fuzz::writeCut;
    const std::string rgb = dir + "/rgb-8.dpx", tall = dir + "/tall-rgb-16.dpx";
    // The tall file ends in its last band, after two bands have been copied.
    const bool ok = writeCut(rgb, dir + "/short-header.dpx", 900) &&
                    writeCut(rgb, dir + "/short-rgb-8.dpx", 2048 + (fileSize(rgb) - 2048) / 2) &&
                    writeCut(tall, dir + "/short-tall-rgb-16.dpx", 2048 + 2050 * 2 * 6);
    if (!ok) {
        std::fprintf(stderr, "cannot write the short copies in %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
