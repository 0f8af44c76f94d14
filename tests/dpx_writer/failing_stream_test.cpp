// A stream that fails at each write in turn: the failing call returns false,
// nothing more is written, and the file holds what was written before.
#include <gtest/gtest.h>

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
    // header, line, padding, line, padding, image padding, then imageOffset,
    // fileSize, numberOfElements and one data offset.
    ASSERT_EQ(10, good.writes);
    for (int k = 1; k <= good.writes; ++k) {
        MemoryOutStream bad;
        bad.failWriteAt = k;
        const int failedCall = writeFile(bad, GetParam());
        EXPECT_EQ(k == 1 ? 1 : k <= 6 ? 2 : 3, failedCall) << "write " << k;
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
