// Damaged and unusual files through the simulated Photoshop: each one opens or
// is refused with a result code, and the host is left clean either way.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>

#include "hosts/photoshop/photoshop_host.h"
#include "sdk/photoshop/pi_format_selectors.h"
#include "sdk/photoshop/pi_result_codes.h"
#include "tests/support/dpx_fixture.h"
#include "tests/support/testing.h"

namespace {

namespace ps = kestrix::host::photoshop;

// Feeds corpus files, randomly changed headers and odd data offsets to the plug-in through one
// simulated host per test. A file may open or be refused, but expectOpenedOrRefusedCleanly demands
// exactly one of the two and no buffer, handle, lock, suite or file left behind. Because the host
// lives through a whole test, something left over from one file can also show up in the reports of
// later ones.
const std::string kPlugin = KESTRIX_BINARY_DIR "/bin/Kestrix.8bi";

// Returns whether the file opened, so that a caller can count outcomes. The checks are EXPECTs, so
// one failure does not hide the others.
bool expectOpenedOrRefusedCleanly(ps::PhotoshopHost& host, const std::string& path) {
    ps::OpenOptions options;
    // A changed size field can declare an enormous picture. The cap of 4,194,304 samples makes the
    // host turn it down instead of allocating it.
    options.maxDocumentSamples = int64_t(1) << 22;
    const ps::OpenReport report = host.open(path, options);
    // Inequality of two bools means exactly one is true: a report with both or neither fails.
    EXPECT_NE(report.opened, report.refused);
    if (report.refused) {
        bool plugInRefused = false;
        for (const ps::SelectorResult& s : report.selectors) plugInRefused |= s.result != noErr;
        // Only a document too large for the host is refused by the host itself.
        if (!plugInRefused) {
            EXPECT_EQ(report.problems, std::vector<std::string>{"not enough memory for the document"});
        }
    }
    EXPECT_EQ(report.buffersOutstanding, 0u);
    EXPECT_EQ(report.handlesOutstanding, 0u);
    EXPECT_EQ(report.handlesLeftLocked, 0u);
    EXPECT_TRUE(report.dataLeftNull);
    EXPECT_TRUE(report.suitesUnreleased.empty());
    EXPECT_EQ(report.fileHandlesLeftOpen, 0);
    return report.opened;
}

TEST(PhotoshopDamaged, CorpusFiles) {
    ps::PhotoshopHost host(kPlugin);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(KESTRIX_SOURCE_DIR "/fuzz/corpus/decode")) {
        if (entry.path().extension() != ".dpx") continue;
        SCOPED_TRACE(entry.path().filename().string());
        expectOpenedOrRefusedCleanly(host, entry.path().string());
        ++files;
    }
    // Guards against a corpus directory that is empty or has lost its files, where the loop would
    // check nothing.
    EXPECT_GT(files, 10u);
}

TEST(PhotoshopDamaged, MutatedHeadersAndTruncations) {
    kestrix::test::TempDir dir;
    ps::PhotoshopHost host(kPlugin);
    const std::string base = dir.file("base.dpx");
    kestrix::test::fixture::Layout f;
    f.width = 13;
    f.height = 9;
    f.descriptor = 51;
    f.bitDepth = 16;
    kestrix::test::writeFile(base, kestrix::test::fixture::file(f, kestrix::test::fixture::rampSamples(f)));
    const std::vector<uint8_t> original = kestrix::test::readFile(base);

    // Fields that steer the read: orientation, counts, sizes, element 0.
    const std::vector<std::pair<size_t, size_t>> fields = {
        {768, 2}, {770, 2}, {772, 4}, {776, 4}, {780 + 20, 1}, {780 + 23, 1},
        {780 + 24, 2}, {780 + 26, 2}, {780 + 28, 4}, {780 + 32, 4}, {4, 4}};
    // The seed is fixed and the raw generator output is used, so case number i has the same bytes
    // on every run.
    std::mt19937 rng(20261222);
    int opened = 0;
    const int total = 150;
    for (int i = 0; i < total; ++i) {
        // Starts again from the intact file, so changes do not pile up from case to case.
        std::vector<uint8_t> bytes = original;
        const int changes = 1 + int(rng() % 3);
        for (int c = 0; c < changes; ++c) {
            // A pair is a byte offset and a field size. The same field may be drawn twice, so a
            // case changes one to three fields.
            const auto [at, width] = fields[rng() % fields.size()];
            for (size_t k = 0; k < width; ++k) bytes[at + k] = static_cast<uint8_t>(rng());
        }
        // About a quarter of the cases are also cut, to any length from 0 to one byte less than
        // the whole.
        if (rng() % 4 == 0) bytes.resize(rng() % bytes.size());
        const std::string path = dir.file("mutated.dpx");
        kestrix::test::writeFile(path, bytes);
        SCOPED_TRACE(i);
        opened += expectOpenedOrRefusedCleanly(host, path);
    }
    // Both outcomes occur, so both paths were walked.
    EXPECT_GT(opened, 0);
    EXPECT_LT(opened, total);
    std::printf("%d of %d mutated files opened\n", opened, total);
}

// Element 0 with data offset 0 or undefined opens from imageOffset as the
// same document; with imageOffset inside the header too it is refused.
TEST(PhotoshopDamaged, ElementZeroWithoutDataOffset) {
    kestrix::test::TempDir dir;
    ps::PhotoshopHost host(kPlugin);
    kestrix::test::fixture::Layout f;
    f.width = 7;
    f.height = 5;
    f.bitDepth = 10;
    f.packing = 1;
    const auto samples = kestrix::test::fixture::rampSamples(f);
    // The samples stay the same from call to call; only the two offsets in the header differ.
    const auto open = [&](uint32_t imageOffset, uint32_t dataOffset) {
        const std::string path = dir.file("offsets.dpx");
        kestrix::test::writeFile(path, kestrix::test::fixture::file(f, samples, [&](dpx::HeaderRecord& h) {
            h.imageOffset = imageOffset;
            h.elements[0].dataOffset = dataOffset;
        }));
        return host.open(path);
    };
    const ps::OpenReport good = open(2048, 2048);
    ASSERT_TRUE(good.opened);
    for (uint32_t dataOffset : {0u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(dataOffset);
        const ps::OpenReport report = open(2048, dataOffset);
        ASSERT_TRUE(report.opened);
        EXPECT_EQ(good.document.samples, report.document.samples);
        // Offset 100 lies inside the 2048-byte header, so neither offset leads to image data.
        const ps::OpenReport refused = open(100, dataOffset);
        EXPECT_TRUE(refused.refused);
        // back() on an empty vector is undefined, so the list is checked first.
        ASSERT_FALSE(refused.selectors.empty());
        EXPECT_EQ(refused.selectors.back().result, formatCannotRead);
    }
}

}  // namespace
