// The block writer between the encoders and the stream: which writes the
// stream sees for pieces smaller and larger than a block, what is left after
// a write that fails or falls short, and that the encoders give the same bytes
// whatever the block size.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "internal/block_writer.h"
#include "internal/element_format.h"
#include "internal/line_encoder.h"
#include "tests/dpx_writer/sample_buffer.h"
#include "tests/support/memory_streams.h"

namespace {

using dpx::BlockWriter;
using dpx::SampleType;
using kestrix::test::MemoryOutStream;

// One call on the block writer. `bytes` is the size passed to put(), zeros() or room(); for Room
// only the first `keep` bytes count as data, so {Room, 12, 10} asks for 12 and adds 10 to the
// stream.
struct Op {
    enum Kind { Put, Zeros, Room } kind;
    size_t bytes;
    size_t keep = 0;  // Room: how many of the bytes are filled and kept
};

struct BlockCase {
    const char* name;
    size_t capacity;
    std::vector<Op> ops;
    std::vector<size_t> writes;  // the sizes of the stream's writes, in order
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// failure messages instead of a dump of the struct's bytes.
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

struct Outcome {
    // Goes on growing after a failure, because run() carries on through the remaining ops; the
    // stream's content is then only a prefix of it.
    std::vector<uint8_t> bytes;  // every byte handed over, in order
    int failedOp = -1;           // the first op (ops.size(): the final flush) that failed
    bool laterOpsRefused = true;
    uint64_t written = 0;
};

// Depends on the position in the whole stream, so a lost, doubled or moved byte shows up. The
// value 0 first comes at position 73 and 0xEE at 107, beyond the longest case here (28 bytes), so
// pattern bytes can't be mistaken for padding or for the filler that run() puts in a room.
uint8_t patternByte(size_t i) { return static_cast<uint8_t>(i * 7 + 1); }

// Plays the ops on a fresh writer and then flushes. It doesn't stop at the first failure: the
// later calls are made too, to see that the writer keeps refusing them.
Outcome run(const BlockCase& c, MemoryOutStream& out) {
    BlockWriter block(out, c.capacity);
    Outcome o;
    auto fail = [&](int op) {
        if (o.failedOp < 0) o.failedOp = op;
    };
    // The extra turn at i == ops.size() is the flush, which gives a failure there an index of its
    // own, one past the last op.
    for (size_t i = 0; i <= c.ops.size(); ++i) {
        bool ok;
        if (i == c.ops.size()) {
            ok = block.flush();
        } else {
            const Op& op = c.ops[i];
            const size_t at = o.bytes.size();
            std::vector<uint8_t> piece(op.kind == Op::Room ? op.keep : op.bytes);
            for (size_t b = 0; b < piece.size(); ++b) piece[b] = op.kind == Op::Zeros ? 0 : patternByte(at + b);
            // Recorded before the call is made, so the bytes of a failing op are included and the
            // expected prefix can end in the middle of them.
            o.bytes.insert(o.bytes.end(), piece.begin(), piece.end());
            if (op.kind == Op::Put) {
                ok = block.put(piece.data(), piece.size());
            } else if (op.kind == Op::Zeros) {
                ok = block.zeros(op.bytes);
            } else {
                uint8_t* room = block.room(op.bytes);
                ok = room != nullptr;
                if (ok) {
                    std::memset(room, 0xEE, op.bytes);  // what is not kept must not reach the stream
                    std::memcpy(room, piece.data(), piece.size());
                    block.keep(op.keep);
                }
            }
        }
        // The first failure sets failedOp and later ones are skipped here. An op that succeeds
        // once failedOp is set clears laterOpsRefused, since the writer would then have taken data
        // after a gap.
        if (!ok && o.failedOp >= 0) continue;
        if (!ok) fail(static_cast<int>(i));
        else if (o.failedOp >= 0) o.laterOpsRefused = false;
    }
    o.written = block.written();
    return o;
}

class Blocks : public testing::TestWithParam<BlockCase> {};

TEST_P(Blocks, WritesOfTheStream) {
    const BlockCase& c = GetParam();
    MemoryOutStream out;
    out.keepSnapshots = true;
    const Outcome o = run(c, out);
    EXPECT_EQ(-1, o.failedOp);
    EXPECT_EQ(o.bytes, out.bytes);
    EXPECT_EQ(out.bytes.size(), o.written);
    std::vector<size_t> sizes;
    // A write's size is the difference between the stream's content before it and before the next
    // one, or the final content for the last. With 0 and 8 bytes before the two writes and 9 at
    // the end, the sizes are 8 and 1.
    for (int k = 0; k < out.writes; ++k)
        sizes.push_back((k + 1 < out.writes ? out.before[k + 1].size() : out.bytes.size()) - out.before[k].size());
    EXPECT_EQ(c.writes, sizes);
}

TEST_P(Blocks, EachWriteFailsInTurn) {
    const BlockCase& c = GetParam();
    // Counts writes from 1, as the stream's failWriteAt and shortWriteAt do here. A case that
    // expects no writes has nothing to fail and passes without a turn.
    for (size_t k = 1; k <= c.writes.size(); ++k) {
        for (bool shortWrite : {false, true}) {
            SCOPED_TRACE("write " + std::to_string(k) + (shortWrite ? ", short" : ", refused"));
            MemoryOutStream out;
            (shortWrite ? out.shortWriteAt : out.failWriteAt) = static_cast<int>(k);
            const Outcome o = run(c, out);
            EXPECT_GE(o.failedOp, 0);
            EXPECT_TRUE(o.laterOpsRefused);
            EXPECT_EQ(static_cast<int>(k), out.writes) << "nothing is written after the failure";
            // All writes before the k-th went through whole; a refused one adds nothing and a
            // short one all but its last byte. For writes {8, 5} and k = 2 that gives 8 or 12. The
            // start value is a size_t because accumulate sums in that type.
            size_t taken = std::accumulate(c.writes.begin(), c.writes.begin() + (k - 1), size_t(0));
            if (shortWrite) taken += c.writes[k - 1] - 1;
            ASSERT_LE(taken, o.bytes.size());
            EXPECT_EQ(std::vector<uint8_t>(o.bytes.begin(), o.bytes.begin() + taken), out.bytes);
            EXPECT_EQ(taken, o.written) << "only what the stream took counts as written";
        }
    }
}

// The last case traced: 3 bytes are held, room for 12 doesn't fit, so 3 go out and the block grows
// to 12. Of the room 10 are kept, 2 of the 4 zeros fill the block (12 out), the other 2 and 10 of
// the next 11 bytes fill it again (12 out), and the flush writes the last 1.
INSTANTIATE_TEST_SUITE_P(
    BlockWriter, Blocks,
    testing::Values(
        BlockCase{"nothing", 8, {}, {}},
        BlockCase{"smallPiecesFillBlocks", 8, {{Op::Put, 3}, {Op::Put, 3}, {Op::Put, 3}}, {8, 1}},
        // A piece of a block or more goes as it is, after what the block holds.
        BlockCase{"pieceOfABlockOrMore", 8, {{Op::Put, 2}, {Op::Put, 8}, {Op::Put, 9}, {Op::Put, 1}}, {2, 8, 9, 1}},
        BlockCase{"paddingStraddlesABlock", 8, {{Op::Put, 6}, {Op::Zeros, 5}, {Op::Put, 2}}, {8, 5}},
        BlockCase{"paddingOfSeveralBlocks", 8, {{Op::Put, 1}, {Op::Zeros, 20}}, {8, 8, 5}},
        // Room for a line is never split: what does not fit goes out first.
        BlockCase{"roomDoesNotStraddle", 8, {{Op::Room, 5, 5}, {Op::Room, 5, 3}, {Op::Put, 4}}, {5, 7}},
        BlockCase{"roomLargerThanKept", 8, {{Op::Room, 8, 2}, {Op::Put, 6}}, {8}},
        BlockCase{"onlyWhatIsKept", 8, {{Op::Room, 8, 2}}, {2}},
        // A line larger than the block grows it.
        BlockCase{"roomGrowsTheBlock", 8, {{Op::Put, 3}, {Op::Room, 12, 10}, {Op::Zeros, 4}, {Op::Put, 11}},
                  {3, 12, 12, 1}}),
    [](const testing::TestParamInfo<BlockCase>& i) { return std::string(i.param.name); });

// The line encoders through blocks of any size, from one byte up: the same
// bytes as through the writer's own block size.
struct EncodeCase {
    const char* name;
    uint8_t bitDepth;
    uint16_t packing;
    SampleType type;
    bool swap;
    uint32_t width;
    int components;
    // Bytes between the end of one line of the caller's samples and the start of the next; they
    // are part of the input buffer's stride.
    uint32_t eol;
};

void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class EncodeThroughBlocks : public testing::TestWithParam<EncodeCase> {};

std::vector<uint8_t> encode(const EncodeCase& c, const std::vector<uint8_t>& samples, uint32_t height, size_t capacity,
                            uint64_t& written) {
    MemoryOutStream out;
    BlockWriter block(out, capacity);
    const dpx::Storage storage = dpx::writeStorage(c.bitDepth, c.packing);
    const uint64_t lineBytes = dpx::lineBytes(storage, uint64_t(c.width) * c.components);
    const dpx::LineEncoderInput in{&block, c.type,    samples.data(),
                                   c.width, height,   c.components,
                                   storage, c.eol,    dpx::fileLinePadding(c.bitDepth, lineBytes, c.eol),
                                   c.swap};
    // The three zeros follow the last line, so every result is 3 bytes longer than its lines; the
    // test takes them off again to find a line's size.
    EXPECT_TRUE(dpx::encodeLines(in) && block.zeros(3) && block.flush());
    written = block.written();
    return out.bytes;
}

TEST_P(EncodeThroughBlocks, SameBytesForEveryBlockSize) {
    const EncodeCase& c = GetParam();
    const uint32_t height = 5;
    const size_t size = dpx::HeaderRecord::sampleTypeSize(c.type);
    const size_t line = size_t(c.width) * c.components * size + c.eol;
    std::vector<double> values;
    // Rounded up to whole samples so that the buffer covers all lines with their gaps: 5 lines of
    // 121 bytes are 605 bytes, or 76 samples of 8. Values stay below 251 and so fit every sample
    // type, UInt8 included.
    for (size_t i = 0; i < (line * height + size - 1) / size; ++i) values.push_back(static_cast<double>((i * 2654435761u) % 251));
    const std::vector<uint8_t> samples = kestrix::test::samplesOf(c.type, values);
    uint64_t written;
    const std::vector<uint8_t> reference = encode(c, samples, height, BlockWriter::kBlockBytes, written);
    ASSERT_EQ(reference.size(), written);
    const size_t fileLine = (reference.size() - 3) / height;
    // Besides tiny blocks, the sizes sit around one file line: a byte too small for it, an exact
    // fit, a byte to spare. The last one holds the whole output in a single block.
    for (size_t capacity : {size_t(1), size_t(2), size_t(5), size_t(13), fileLine - 1, fileLine, fileLine + 1,
                            2 * fileLine + 3, reference.size()}) {
        SCOPED_TRACE("block of " + std::to_string(capacity) + " bytes");
        EXPECT_EQ(reference, encode(c, samples, height, capacity, written));
        EXPECT_EQ(reference.size(), written);
    }
}

INSTANTIATE_TEST_SUITE_P(
    LineEncoders, EncodeThroughBlocks,
    testing::Values(EncodeCase{"caller8", 8, 0, SampleType::UInt8, false, 7, 3, 0},
                    EncodeCase{"caller8Swap", 8, 0, SampleType::UInt8, true, 7, 3, 2},
                    EncodeCase{"caller16Padded", 16, 0, SampleType::UInt16, false, 9, 3, 6},
                    EncodeCase{"caller16Tight", 16, 0, SampleType::UInt16, false, 9, 4, 0},
                    EncodeCase{"swap16", 16, 0, SampleType::UInt16, true, 9, 3, 0},
                    EncodeCase{"filled10A", 10, 1, SampleType::UInt16, true, 11, 3, 4},
                    EncodeCase{"filled10BFrom8", 10, 2, SampleType::UInt8, false, 11, 1, 0},
                    EncodeCase{"packed10FromFloat", 10, 0, SampleType::Float32, false, 13, 3, 5},
                    EncodeCase{"packed12", 12, 0, SampleType::UInt16, true, 13, 4, 0},
                    EncodeCase{"filled12B", 12, 2, SampleType::Float64, true, 5, 3, 1},
                    EncodeCase{"r32FromU16", 32, 0, SampleType::UInt16, true, 6, 3, 0},
                    EncodeCase{"r64", 64, 0, SampleType::Float64, false, 6, 3, 8}),
    [](const testing::TestParamInfo<EncodeCase>& i) { return std::string(i.param.name); });

}  // namespace
