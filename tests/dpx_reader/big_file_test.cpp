// Files of 2 to 4 GB: positions past 2^31 - 1 reached through the streams'
// signed 32-bit seeks, on sparse files that hold known bytes only where a test
// reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dpx/reader.h"
#include "dpx/stream.h"
#include "dpx/writer.h"
#include "hoststreams/kestrix_instream.h"
#include "hoststreams/kestrix_outstream.h"
#include "internal/stream_seek.h"
#include "sdk/win32/kestrix_faults.h"
#include "tests/support/dpx_fixture.h"
#include "tests/dpx_reader/reader_support.h"
#include "tests/support/sparse_file.h"
#include "tests/support/testing.h"

using namespace kestrix::test::fixture;
using dpx::Region;
using dpx::SampleType;

namespace {

constexpr uint64_t kFirstUnreachableBySeek = 0x80000000u;  // 2^31
constexpr uint64_t kLastPosition = 0xFFFFFFFFu;            // 2^32 - 1

// Streams close their file here: the default ones do not on destruction.
template <class S>
struct Closer {
    void operator()(S* s) const {
        s->close();
        delete s;
    }
};
using In = std::unique_ptr<InStream, Closer<InStream>>;
using Out = std::unique_ptr<OutStream, Closer<OutStream>>;

// A host-mode stream on a handle opened for it, as Photoshop hands one over;
// the handle is closed here, as its owner would.
class HostHandleInStream : public Kestrix_InStream {
public:
    explicit HostHandleInStream(HANDLE h) : Kestrix_InStream(h) {}
    ~HostHandleInStream() override { CloseHandle(handle); }
};

// A stream of type S opened on `path`; null when it cannot be opened.
template <class Base, class S>
std::unique_ptr<Base, Closer<Base>> openByPath(const std::string& path) {
    std::unique_ptr<Base, Closer<Base>> s(new S);
    return s->open(path.c_str()) ? std::move(s) : nullptr;
}

template <class Stream>
struct StreamKind {
    const char* name;
    std::function<Stream(const std::string&)> open;  // null when the file cannot be opened
};

const StreamKind<In> kInStreams[] = {
    {"InStream", openByPath<InStream, InStream>},
    {"Kestrix_InStream", openByPath<InStream, Kestrix_InStream>},
    {"Kestrix_InStream on a host's handle", [](const std::string& path) {
         const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
         return h == INVALID_HANDLE_VALUE ? nullptr : In(new HostHandleInStream(h));
     }},
};

const StreamKind<Out> kOutStreams[] = {
    {"OutStream", openByPath<OutStream, OutStream>},
    {"Kestrix_OutStream", openByPath<OutStream, Kestrix_OutStream>},
};

// One row path of the reader: an element layout and what is asked of it.
struct RowPath {
    const char* name;
    uint8_t bitDepth;
    uint16_t packing;
    bool bigEndian;
    SampleType type;
    bool fullWidth;  // else columns 1 to width - 2
};

const RowPath kRowPaths[] = {
    {"whole rows, 8-bit", 8, 0, false, SampleType::UInt8, true},
    {"whole rows, 16-bit swapped", 16, 0, true, SampleType::UInt16, true},
    {"plain rows, part of each line", 8, 0, false, SampleType::UInt8, false},
    {"converted rows, 8-bit as 16", 8, 0, false, SampleType::UInt16, true},
    {"converted rows, 16-bit swapped as float", 16, 0, true, SampleType::Float32, false},
    {"10-bit filled A", 10, 1, false, SampleType::UInt16, false},
    {"10-bit filled B, swapped", 10, 2, true, SampleType::UInt8, true},
    {"10-bit packed", 10, 0, false, SampleType::UInt16, true},
    {"12-bit packed, swapped", 12, 0, true, SampleType::UInt16, false},
};

constexpr uint32_t kWidth = 1200;  // every depth's line is a multiple of 4 bytes

// A one-element RGB file whose element reaches `end` (or just below it), all
// hole except six known rows: the first two, the two where 2^31 is crossed and
// the last two.
struct BigElement {
    Layout big;                      // the whole element
    Layout six;                      // the six known rows
    std::vector<uint64_t> samples;   // of `six`
    uint64_t stride = 0;
    uint32_t rows[6] = {};           // row of the element each known row is
};

BigElement bigElement(const RowPath& c, uint64_t end) {
    BigElement b;
    b.six.bitDepth = c.bitDepth;
    b.six.packing = c.packing;
    b.six.bigEndian = c.bigEndian;
    b.six.width = kWidth;
    b.six.height = 1;
    b.stride = elementData(b.six, randomSamples(b.six, 0)).size();
    b.six.height = 6;
    b.samples = randomSamples(b.six, c.bitDepth * 7 + c.packing);
    b.big = b.six;
    b.big.height = static_cast<uint32_t>((end - 2048) / b.stride);
    const uint32_t crossing = static_cast<uint32_t>((kFirstUnreachableBySeek - 1 - 2048) / b.stride);
    const uint32_t rows[6] = {0, 1, crossing, crossing + 1, b.big.height - 2, b.big.height - 1};
    std::memcpy(b.rows, rows, sizeof rows);
    return b;
}

// Writes the element's header and known rows into the sparse file at `path`.
void putElement(const BigElement& b, const std::string& path) {
    const auto data = elementData(b.six, b.samples);
    dpx::HeaderRecord h = header(b.big, 0);
    h.fileSize = static_cast<uint32_t>(std::min<uint64_t>(2048 + b.big.height * b.stride, kLastPosition));
    ASSERT_TRUE(kestrix::test::putBytesAt(path, 0, file(h, {})));
    for (int k = 0; k < 6; ++k) {
        const auto first = data.begin() + static_cast<std::ptrdiff_t>(k * b.stride);
        ASSERT_TRUE(kestrix::test::putBytesAt(path, 2048 + b.rows[k] * b.stride,
                                             std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(b.stride))));
    }
}

Region columns(const RowPath& c) {
    const int32_t last = static_cast<int32_t>(kWidth) - 1;
    return c.fullWidth ? Region{0, 0, last, 0} : Region{1, 0, last - 1, 0};
}

// Runs `body` with a reader whose header is loaded from `path`, once through
// each kind of input stream.
void forEachReader(const std::string& path, const std::function<void(dpx::Reader&)>& body) {
    for (const StreamKind<In>& kind : kInStreams) {
        SCOPED_TRACE(kind.name);
        In in = kind.open(path);
        ASSERT_TRUE(in);
        dpx::Reader reader;
        reader.attachStream(in.get());
        ASSERT_TRUE(reader.loadHeader());
        body(reader);
        reader.attachStream(nullptr);
    }
}

// Skips the test when the temp folder cannot hold sparse files; removes every
// file a test made and checks that no stream left a handle open.
class BigFiles : public ::testing::Test {
protected:
    void SetUp() override {
        handlesBefore = KestrixFiles_OpenHandleCount();
        const std::string probe = dir.file("probe.bin");
        if (!kestrix::test::makeSparseFile(probe, kLastPosition))
            GTEST_SKIP() << "the temp folder cannot hold a sparse file of 4 GB";
        std::remove(probe.c_str());
    }
    void TearDown() override {
        for (const std::string& p : made) std::remove(p.c_str());
        EXPECT_EQ(handlesBefore, KestrixFiles_OpenHandleCount()) << "a stream left a handle open";
    }
    // A sparse file of `size` bytes in the test's folder.
    std::string sparse(const std::string& name, uint64_t size) {
        const std::string path = dir.file(name);
        made.push_back(path);
        EXPECT_TRUE(kestrix::test::makeSparseFile(path, size)) << path;
        return path;
    }
    // The sparse file of a big element.
    std::string elementFile(const BigElement& b, const std::string& name) {
        const std::string path = sparse(name, 2048 + b.big.height * b.stride);
        putElement(b, path);
        return path;
    }
    // Fails the test if writing to `path` took real room: nothing may write gigabytes.
    static void expectSparse(const std::string& path) {
        uint64_t size = 0, room = 0;
        ASSERT_TRUE(kestrix::test::fileSizes(path, size, room));
        EXPECT_LT(room, kestrix::test::kSparseRoomLimit) << path << " of " << size << " bytes";
    }

    kestrix::test::TempDir dir;
    std::vector<std::string> made;
    int handlesBefore = 0;
};

// Positions that take one, two and three seeks.
const uint64_t kMarked[] = {5, kFirstUnreachableBySeek - 1, kFirstUnreachableBySeek, 0xC0000001u,
                            kLastPosition - 1, kLastPosition};

uint8_t markOf(uint64_t position) { return static_cast<uint8_t>(position * 37 + 11); }

TEST_F(BigFiles, InStreamsReachEveryPositionUpTo2To32Minus1) {
    const std::string path = sparse("marked.bin", kLastPosition + 1);
    for (uint64_t p : kMarked) ASSERT_TRUE(kestrix::test::putBytesAt(path, p, {markOf(p)}));
    for (const StreamKind<In>& kind : kInStreams) {
        SCOPED_TRACE(kind.name);
        In in = kind.open(path);
        ASSERT_TRUE(in);
        for (uint64_t p : kMarked) {
            SCOPED_TRACE(p);
            uint8_t b = 0;
            ASSERT_TRUE(dpx::seekToPosition(*in, p));
            ASSERT_EQ(1u, in->read(&b, 1));
            EXPECT_EQ(markOf(p), b);
        }
        // A read that continues across 2^31 from below it.
        uint8_t two[2] = {};
        ASSERT_TRUE(dpx::seekToPosition(*in, kFirstUnreachableBySeek - 1));
        ASSERT_EQ(2u, in->read(two, 2));
        EXPECT_EQ(markOf(kFirstUnreachableBySeek - 1), two[0]);
        EXPECT_EQ(markOf(kFirstUnreachableBySeek), two[1]);
        EXPECT_FALSE(in->endOfFile());
        // Past the last position nothing moves, nor wraps to the start.
        ASSERT_TRUE(dpx::seekToPosition(*in, 5));
        EXPECT_FALSE(dpx::seekToPosition(*in, kLastPosition + 1));
        ASSERT_EQ(1u, in->read(two, 1));
        EXPECT_EQ(markOf(5), two[0]);
    }
}

TEST_F(BigFiles, OutStreamsWriteAtEveryPositionUpTo2To32Minus1) {
    for (const StreamKind<Out>& kind : kOutStreams) {
        SCOPED_TRACE(kind.name);
        const std::string path = dir.file(std::string(kind.name) + ".bin");
        made.push_back(path);
        {
            Out out = kind.open(path);
            ASSERT_TRUE(out);
            for (uint64_t p : kMarked) {
                const uint8_t b = markOf(p);
                ASSERT_TRUE(dpx::seekToPosition(*out, p)) << p;
                ASSERT_EQ(1u, out->write(&b, 1)) << p;
            }
            EXPECT_FALSE(dpx::seekToPosition(*out, kLastPosition + 1));
        }
        expectSparse(path);
        uint64_t size = 0, room = 0;
        ASSERT_TRUE(kestrix::test::fileSizes(path, size, room));
        EXPECT_EQ(kLastPosition + 1, size);
        for (uint64_t p : kMarked) EXPECT_EQ(std::vector<uint8_t>{markOf(p)}, kestrix::test::bytesAt(path, p, 1));
    }
}

// A stream whose steps from the current position are refused.
class NoRelativeSeeks : public InStream {
public:
    bool seek(int32_t, SeekOrigin origin) override { return origin == FromStart; }
};

TEST(StreamSeek, ARefusedStepFails) {
    NoRelativeSeeks s;
    EXPECT_TRUE(dpx::seekToPosition(s, 0));
    EXPECT_TRUE(dpx::seekToPosition(s, kFirstUnreachableBySeek - 1));
    EXPECT_FALSE(dpx::seekToPosition(s, kFirstUnreachableBySeek));
    EXPECT_FALSE(dpx::seekToPosition(s, kLastPosition));
}

TEST_F(BigFiles, EveryRowPathReadsTheFirstAndLastRows) {
    for (const RowPath& c : kRowPaths) {
        SCOPED_TRACE(c.name);
        const BigElement b = bigElement(c, kLastPosition);
        ASSERT_GT(2048 + (b.big.height - 1) * b.stride, 0xC0000000u);
        const std::string path = elementFile(b, "element.dpx");
        forEachReader(path, [&](dpx::Reader& reader) {
            for (int k = 0; k < 6; k += 2) {
                SCOPED_TRACE(b.rows[k]);
                Region inSix = columns(c);
                inSix.top = k;
                inSix.bottom = k + 1;
                Region r = inSix;
                r.top = static_cast<int32_t>(b.rows[k]);
                r.bottom = static_cast<int32_t>(b.rows[k + 1]);
                const auto want = expected(b.six, b.samples, c.type, inSix);
                std::vector<uint8_t> got(want.size(), 0xCD);
                ASSERT_TRUE(reader.decodeRegion(got.data(), c.type, r, 50));
                EXPECT_TRUE(got == want);
            }
        });
        expectSparse(path);
        std::remove(path.c_str());
    }
}

// Rows that begin past 2^32 - 1 are refused even when the file holds them,
// never read at a wrapped position; the rows before them still read.
TEST_F(BigFiles, RowsPastTheLastPositionAreRefused) {
    for (const RowPath& c : {kRowPaths[0], kRowPaths[3], kRowPaths[7]}) {
        SCOPED_TRACE(c.name);
        const BigElement b = bigElement(c, kLastPosition + 3 * 5400);
        const uint64_t lastRow = 2048 + (b.big.height - 1) * b.stride;
        ASSERT_GT(lastRow, kLastPosition);
        const std::string path = elementFile(b, "beyond.dpx");
        forEachReader(path, [&](dpx::Reader& reader) {
            Region r = columns(c);
            r.top = r.bottom = static_cast<int32_t>(b.big.height - 1);
            std::vector<uint8_t> got(8 * kWidth * 3, 0xCD);
            EXPECT_FALSE(reader.decodeRegion(got.data(), c.type, r, 50));
            r = columns(c);
            r.top = r.bottom = static_cast<int32_t>((kLastPosition - 2048) / b.stride);  // begins below
            EXPECT_TRUE(reader.decodeRegion(got.data(), c.type, r, 50));
        });
        std::remove(path.c_str());
    }
}

// kestrix-dpx decode --region of the last rows, as a user runs it.
TEST_F(BigFiles, CommandLineDecodesTheLastRows) {
    const RowPath& c = kRowPaths[0];
    const BigElement b = bigElement(c, kLastPosition);
    const std::string path = elementFile(b, "cli.dpx");
    const std::string raw = dir.file("last.raw");
    made.push_back(raw);
    const std::string region =
        "0," + std::to_string(b.rows[4]) + "," + std::to_string(kWidth - 1) + "," + std::to_string(b.rows[5]);
    std::string log;
    ASSERT_EQ(0, kestrix::test::run(std::string(KESTRIX_BINARY_DIR) + "/bin/kestrix-dpx decode " +
                                       kestrix::test::shellQuote(path) + " " + kestrix::test::shellQuote(raw) +
                                       " --threads 2 --region " + region,
                                   &log))
        << log;
    EXPECT_TRUE(kestrix::test::readFile(raw) ==
                expected(b.six, b.samples, c.type, {0, 4, static_cast<int32_t>(kWidth) - 1, 5}));
}

// The writer's header patches land at the start while the stream stands past
// 2^31, and the reader finds the element written there.
TEST_F(BigFiles, WriterFinishesAFileWithAnElementPast2To31) {
    constexpr uint32_t kFar = 0xC0000000u;
    Layout ten;
    ten.descriptor = 51;  // RGBA, so that each element has its own descriptor
    ten.bitDepth = 10;
    ten.packing = 1;
    ten.width = kWidth;
    ten.height = 3;
    const auto tenSamples = randomSamples(ten, 3);
    std::vector<uint16_t> tenInput;
    for (uint64_t v : tenSamples) tenInput.push_back(static_cast<uint16_t>(widen16(10, v)));
    Layout eight = ten;
    eight.descriptor = 50;
    eight.bitDepth = 8;
    eight.packing = 0;
    const auto eightSamples = randomSamples(eight, 4);
    std::vector<uint8_t> eightInput(eightSamples.begin(), eightSamples.end());

    for (const StreamKind<Out>& outKind : kOutStreams) {
        SCOPED_TRACE(outKind.name);
        const std::string path = dir.file("written.dpx");
        made.push_back(path);
        {
            Out out = outKind.open(path);
            ASSERT_TRUE(out);
            dpx::Writer w;
            w.setOutStream(out.get());
            w.setFileInformation("written.dpx", "2026:01:02:03:04:05UTC", nullptr, nullptr, nullptr,
                                 0xFFFFFFFF, false);
            w.setImageSize(kWidth, 3);
            w.defineElement(0, 50, 8, 3, 3, 0, 0, 0, 0xFFFFFFFF, NAN, 0xFFFFFFFF, NAN, 0, 0);
            w.defineElement(1, ten.descriptor, 10, 3, 3, 1, 0, 0, 0xFFFFFFFF, NAN, 0xFFFFFFFF, NAN, 0, 0);
            ASSERT_TRUE(w.writeHeader());
            ASSERT_TRUE(w.writeElement(0, eightInput.data(), SampleType::UInt8));
            // As if gigabytes of other elements had gone before.
            w.fileOffset = kFar;
            ASSERT_TRUE(dpx::seekToPosition(*out, kFar));
            ASSERT_TRUE(w.writeElement(1, tenInput.data(), SampleType::UInt16));
            ASSERT_TRUE(w.finish());
        }
        expectSparse(path);
        const uint64_t tenBytes = elementData(ten, tenSamples).size();
        uint64_t size = 0, room = 0;
        ASSERT_TRUE(kestrix::test::fileSizes(path, size, room));
        EXPECT_EQ(kFar + tenBytes, size);

        forEachReader(path, [&](dpx::Reader& reader) {
            EXPECT_EQ(kFar + tenBytes, reader.header.fileSize);
            EXPECT_EQ(2048u, reader.header.elements[0].dataOffset);
            EXPECT_EQ(kFar, reader.header.elements[1].dataOffset);
            EXPECT_EQ(2, reader.header.numberOfElements);
            const Region all{0, 0, static_cast<int32_t>(kWidth) - 1, 2};
            for (const auto& [layout, samples] : {std::make_pair(eight, &eightSamples), std::make_pair(ten, &tenSamples)}) {
                const auto want = expected(layout, *samples, SampleType::UInt16, all);
                std::vector<uint8_t> got(want.size(), 0xCD);
                Region r = all;
                ASSERT_TRUE(reader.decodeRegion(got.data(), SampleType::UInt16, r, layout.descriptor));
                EXPECT_TRUE(got == want) << "descriptor " << int{layout.descriptor};
            }
        });
        std::remove(path.c_str());
    }
}

}  // namespace
