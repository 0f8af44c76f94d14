// kestrix-dpx decode as a host runs it: one output buffer for every decode of
// --repeat, and no output file from a decode that fails.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/dpx_reader/reader_support.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

using namespace kestrix::test::fixture;
using dpx::SampleType;

namespace {

int decodeTool(const std::string& args, std::string* out = nullptr) {
    return kestrix::test::run(std::string(KESTRIX_BINARY_DIR) + "/bin/kestrix-dpx decode " + args, out);
}

// Lines of 1806 uint16 bytes: the buffer spans its pages unevenly.
Layout frame(uint8_t depth, uint16_t packing, bool big) {
    Layout l = sized(301, 41, big);
    l.bitDepth = depth;
    l.packing = packing;
    return l;
}

}  // namespace

// Every route (rows converted on the pool, whole rows, whole rows swapped):
// three decodes into the one buffer give what one decode gives, with the pool
// and without it, for the whole image and for a region.
TEST(CliDecodeBuffer, RepeatedDecodesGiveWhatOneGives) {
    kestrix::test::TempDir dir;
    const Layout layouts[] = {frame(10, 1, true), frame(12, 0, false), frame(16, 0, false), frame(16, 0, true)};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(std::to_string(l.bitDepth) + "-bit" + (l.bigEndian ? " big-endian" : ""));
        const auto samples = randomSamples(l, 11);
        const std::string path = dir.file("in.dpx"), once = dir.file("once.raw"), again = dir.file("again.raw");
        kestrix::test::writeFile(path, file(l, samples));
        for (const std::string& region : {std::string(), std::string(" --region 3,2,250,39")}) {
            std::string log;
            ASSERT_EQ(0, decodeTool(path + " " + once + " --threads 0" + region, &log)) << log;
            const std::vector<uint8_t> one = kestrix::test::readFile(once);
            if (region.empty()) {
                EXPECT_EQ(expected(l, samples, SampleType::UInt16, whole(l)), one);
            }
            for (const char* threads : {"", " --threads 0", " --threads 3"}) {
                SCOPED_TRACE(std::string(threads) + region);
                ASSERT_EQ(0, decodeTool(path + " " + again + " --repeat 3" + threads + region, &log)) << log;
                EXPECT_EQ(one, kestrix::test::readFile(again));
            }
        }
    }
}

// A file whose image data stop short: the decode fails, exit 1, and the
// output file is neither created nor, when it was there, changed.
TEST(CliDecodeBuffer, FailedDecodeWritesNoOutput) {
    kestrix::test::TempDir dir;
    const Layout l = frame(10, 1, false);
    std::vector<uint8_t> bytes = file(l, randomSamples(l, 3));
    bytes.resize(bytes.size() - 700);
    const std::string path = dir.file("short.dpx");
    kestrix::test::writeFile(path, bytes);
    const std::string kept = dir.file("kept.raw");
    kestrix::test::writeFile(kept, {1, 2, 3});
    for (const std::string& out : {dir.file("new.raw"), dir.file("new.png")}) {
        for (const char* args : {"", " --repeat 3", " --threads 0"}) {
            SCOPED_TRACE(out + args);
            std::string log;
            EXPECT_EQ(1, decodeTool(path + " " + out + " --type uint16" + args + " 2>&1", &log)) << log;
            EXPECT_FALSE(std::filesystem::exists(out));
        }
    }
    std::string log;
    EXPECT_EQ(1, decodeTool(path + " " + kept + " --repeat 2 2>&1", &log)) << log;
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), kestrix::test::readFile(kept));
}
