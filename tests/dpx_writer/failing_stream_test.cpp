// A stream that fails at each write in turn: the failing call returns false,
// nothing more is written, and the file holds what was written before.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/dpx_writer/sample_buffer.h"
#include "tests/support/dpx_fixture.h"

namespace {

using dpx::SampleType;
namespace fixture = kestrix::test::fixture;
using fixture::Layout;
using kestrix::test::MemoryOutStream;

struct Route {
    const char* name;
    uint8_t bitDepth;
    uint16_t packing;
    SampleType type;
    bool bigEndian;
    uint32_t eol = 4;  // 0: 8-bit lines end on a word with padding all the same
};

// Writes a 3 x 2 RGB file with both paddings through `out`; returns the number
// of the call that failed (0 none): 1 header, 2 element, 3 finish.
int writeFile(MemoryOutStream& out, const Route& r) {
    dpx::Writer w;
    Layout setup = fixture::sized(3, 2, r.bigEndian);
    setup.bitDepth = r.bitDepth;
    setup.packing = r.packing;
    setup.endOfLinePadding = r.eol;
    setup.endOfImagePadding = 6;
    fixture::startFile(w, out, setup);
    const size_t size = dpx::HeaderRecord::sampleTypeSize(r.type);
    std::vector<uint8_t> buffer;
    for (int k = 0; k < 2; ++k) {
        std::vector<double> v;
        for (int i = 0; i < 9; ++i) v.push_back(1 + i + 9 * k);
        const std::vector<uint8_t> line = kestrix::test::samplesOf(r.type, v);
        buffer.insert(buffer.end(), line.begin(), line.end());
        buffer.insert(buffer.end(), r.eol, 0);
    }
    EXPECT_EQ(buffer.size(), 2 * (9 * size + r.eol));
    if (!w.writeHeader()) return 1;
    if (!w.writeElement(0, buffer.data(), r.type)) return 2;
    if (!w.finish()) return 3;
    return 0;
}

void PrintTo(const Route& c, std::ostream* os) { *os << c.name; }

class FailingStream : public testing::TestWithParam<Route> {};

TEST_P(FailingStream, EachWriteInTurn) {
    MemoryOutStream good;
    good.keepSnapshots = true;
    ASSERT_EQ(0, writeFile(good, GetParam()));
    // header, the element (lines, their padding and the image padding in one
    // block), then imageOffset, fileSize, numberOfElements and one data offset.
    ASSERT_EQ(6, good.writes);
    for (int k = 1; k <= good.writes; ++k) {
        MemoryOutStream bad;
        bad.failWriteAt = k;
        const int failedCall = writeFile(bad, GetParam());
        EXPECT_EQ(k == 1 ? 1 : k == 2 ? 2 : 3, failedCall) << "write " << k;
        EXPECT_EQ(k, bad.writes) << "nothing is written after the failure, write " << k;
        EXPECT_EQ(good.before[k - 1], bad.bytes) << "write " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Writer, FailingStream,
                         testing::Values(Route{"whole8", 8, 0, SampleType::UInt8, false},
                                         Route{"lines10", 10, 1, SampleType::UInt16, true},
                                         Route{"lines12", 12, 0, SampleType::Float32, false},
                                         Route{"lines64", 64, 0, SampleType::UInt8, true},
                                         Route{"whole8Word", 8, 0, SampleType::UInt8, false, 0},
                                         Route{"lines8Word", 8, 0, SampleType::UInt16, true, 0}),
                         [](const testing::TestParamInfo<Route>& i) { return std::string(i.param.name); });

// Elements of several 1 MiB blocks: a write that fails, or is taken short,
// at each write of the element in turn (a block, a line of a block or more,
// the block after it) ends the element there.
struct BlockRoute {
    const char* name;
    uint32_t width;
    uint32_t height;
    uint8_t bitDepth;
    uint16_t packing;
    SampleType type;
    bool bigEndian;
    uint32_t eol;
    uint32_t eoi;
};

void PrintTo(const BlockRoute& c, std::ostream* os) { *os << c.name; }

struct BlockFile {
    bool header = false;
    bool element = false;
    bool finished = false;
    uint32_t fileOffset = 0;
};

BlockFile writeBlocks(MemoryOutStream& out, const BlockRoute& r, const std::vector<uint8_t>& samples) {
    dpx::Writer w;
    Layout setup = fixture::sized(r.width, r.height, r.bigEndian);
    setup.bitDepth = r.bitDepth;
    setup.packing = r.packing;
    setup.endOfLinePadding = r.eol;
    setup.endOfImagePadding = r.eoi;
    fixture::startFile(w, out, setup);
    BlockFile f;
    f.header = w.writeHeader();
    f.element = f.header && w.writeElement(0, samples.data(), r.type);
    f.finished = f.element && w.finish();
    f.fileOffset = w.fileOffset;
    return f;
}

// Bytes of the caller's buffer: lines of width x 3 samples and eol skipped bytes.
std::vector<uint8_t> blockSamples(const BlockRoute& r) {
    const size_t line = size_t(r.width) * 3 * dpx::HeaderRecord::sampleTypeSize(r.type) + r.eol;
    std::vector<uint8_t> bytes(line * r.height);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    if (r.type == SampleType::Float32) {
        // Integers on the element's scale, so that no sample depends on NaN handling.
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
            const float v = static_cast<float>(bytes[i] * 200 + bytes[i + 1]);
            std::memcpy(&bytes[i], &v, 4);
        }
    }
    return bytes;
}

class FailingStreamBlocks : public testing::TestWithParam<BlockRoute> {};

TEST_P(FailingStreamBlocks, EachWriteOfTheElementInTurn) {
    const BlockRoute& r = GetParam();
    const std::vector<uint8_t> samples = blockSamples(r);
    MemoryOutStream good;
    good.keepSnapshots = true;
    ASSERT_TRUE(writeBlocks(good, r, samples).finished);
    const int elementWrites = good.writes - 5;  // the header, and four fields in finish
    ASSERT_GE(elementWrites, 3) << "the element spans several writes";
    const uint64_t dataBytes = good.bytes.size() - 2048;
    for (int k = 2; k < 2 + elementWrites; ++k) {
        for (bool shortWrite : {false, true}) {
            SCOPED_TRACE("write " + std::to_string(k) + (shortWrite ? ", short" : ", refused"));
            MemoryOutStream bad;
            (shortWrite ? bad.shortWriteAt : bad.failWriteAt) = k;
            const BlockFile f = writeBlocks(bad, r, samples);
            EXPECT_TRUE(f.header);
            EXPECT_FALSE(f.element);
            EXPECT_EQ(k, bad.writes) << "nothing is written after the failure";
            // What the stream holds is what the good file held before (a
            // refused write) or after all but one byte of (a short one) write k.
            std::vector<uint8_t> expected = good.before[k - 1];
            if (shortWrite) {
                expected = good.before[k];
                expected.pop_back();
            }
            EXPECT_TRUE(expected == bad.bytes) << bad.bytes.size() << " bytes, " << expected.size() << " expected";
            // Only what the stream took counts as written.
            EXPECT_EQ(bad.bytes.size(), f.fileOffset);
            EXPECT_LT(f.fileOffset, 2048 + dataBytes);
        }
    }
}

constexpr uint32_t kMiB = 1u << 20;

INSTANTIATE_TEST_SUITE_P(
    Writer, FailingStreamBlocks,
    testing::Values(
        // Caller's bytes: the tight element in one piece, the image padding after it.
        BlockRoute{"tight16", 1000, 500, 16, 0, SampleType::UInt16, false, 0, 3 * kMiB / 2},
        // Caller's lines copied into full blocks: lines and padding straddle them.
        BlockRoute{"whole16Padded", 1000, 500, 16, 0, SampleType::UInt16, false, 100, 3000},
        BlockRoute{"swap8Word", 1001, 1200, 8, 0, SampleType::UInt8, true, 0, 7},
        // Encoded in the block, whole lines to a block, padding straddling.
        BlockRoute{"filled10Be", 1000, 800, 10, 1, SampleType::UInt16, true, 36, 5},
        BlockRoute{"packed12FromFloat", 700, 900, 12, 0, SampleType::Float32, false, 12, 0},
        // Lines larger than a block: encoded in a grown block, or written from the caller's buffer.
        BlockRoute{"lineOverBlock16Be", 200000, 3, 16, 0, SampleType::UInt16, true, 8, 5},
        BlockRoute{"wholeLineOverBlock8", 400000, 3, 8, 0, SampleType::UInt8, false, 6, 2 * kMiB}),
    [](const testing::TestParamInfo<BlockRoute>& i) { return std::string(i.param.name); });

// A seek that fails inside finish ends it at once with false.
TEST(FailingStream, SeekInFinish) {
    MemoryOutStream out;
    dpx::Writer w;
    fixture::startFile(w, out, fixture::sized(1, 1));
    ASSERT_TRUE(w.writeHeader());
    const uint8_t rgb[3] = {1, 2, 3};
    ASSERT_TRUE(w.writeElement(0, rgb));
    out.failSeeks = true;
    const int writes = out.writes;
    EXPECT_FALSE(w.finish());
    EXPECT_EQ(writes, out.writes);
}

}  // namespace
