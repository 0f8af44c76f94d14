/*
 * Runs the default InStream and OutStream against real files in temporary folders and checks what
 * they return and what ends up on disk. Small subclasses count virtual calls or expose the FILE
 * pointer, so that a test can see which slot a default operation goes through and whether a
 * descriptor is closed. The end of the file is reported once a read comes up short, not when the
 * position reaches the size, and a successful seek or a rewind clears it. The last test replays
 * mixed reads and seeks beside a simple model of position and end flag, and compares the two after
 * each step.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "dpx/stream.h"
#include "tests/support/testing.h"

namespace {

TEST(DefaultStreams, WriteThenReadBack) {
    kestrix::test::TempDir dir;
    const std::string path = dir.file("a.bin");
    OutStream out;
    ASSERT_TRUE(out.open(path.c_str()));
    EXPECT_EQ(5u, out.write("hello", 5));
    EXPECT_EQ(5u, kestrix::test::readFile(path).size()) << "in the file at once, before any flush or close";
    // Going back to 0 and writing one byte replaces the h only, so the file then holds "jello",
    // still 5 bytes.
    EXPECT_TRUE(out.seek(0, FromStart));
    EXPECT_EQ(1u, out.write("j", 1));
    out.close();

    InStream in;
    ASSERT_TRUE(in.open(path.c_str()));
    // The zeros matter: 5 bytes are read and no terminator is added, so the string comparison
    // below relies on buf[5] being 0 already.
    char buf[8] = {};
    EXPECT_EQ(5u, in.read(buf, 8));
    EXPECT_STREQ("jello", buf);
    EXPECT_TRUE(in.endOfFile());
    // Two before the end of 5 bytes is position 3, so the next read gives "lo".
    EXPECT_TRUE(in.seek(-2, FromEnd));
    EXPECT_EQ(2u, in.readRaw(buf, 2));
    EXPECT_EQ('l', buf[0]);
    in.close();
    EXPECT_TRUE(in.endOfFile());
    EXPECT_EQ(0u, in.read(buf, 1));
}

}  // namespace

namespace {

// Counts the calls that the default operations make through the virtual slots.
class CountingInStream : public InStream {
public:
    // Counts and then calls the base, since the file must still be closed; open reaches this
    // override when it replaces a file.
    void close() override {
        ++closes;
        InStream::close();
    }
    size_t read(void* buffer, size_t bytes) override {
        ++reads;
        return InStream::read(buffer, bytes);
    }
    FILE* file() const { return fp; }
    int closes = 0;
    int reads = 0;
};

class PeekOutStream : public OutStream {
public:
    FILE* file() const { return fp; }
};

// With no file open, reads and writes transfer nothing and the end is reported, yet seeks return
// true. The calls without a result must simply do no harm.
TEST(DefaultStreams, NoOpenFileGivesTheDefaultAnswers) {
    InStream in;
    char buf[4] = {};
    EXPECT_EQ(0u, in.read(buf, 4));
    EXPECT_EQ(0u, in.readRaw(buf, 4));
    EXPECT_TRUE(in.endOfFile());
    EXPECT_TRUE(in.seek(10, FromStart));
    in.rewind();
    in.close();

    OutStream out;
    EXPECT_EQ(0u, out.write("abc", 3));
    EXPECT_TRUE(out.seek(10, FromEnd));
    out.flush();
    out.close();
}

TEST(DefaultStreams, OpenFailsForMissingFileAndClosesThePreviousThroughClose) {
    kestrix::test::TempDir dir;
    kestrix::test::writeFile(dir.file("a"), {1, 2, 3});
    kestrix::test::writeFile(dir.file("b"), {4, 5});
    CountingInStream in;
    EXPECT_FALSE(in.open(dir.file("missing").c_str()));
    // Nothing was open before the failed open, so there was nothing to close.
    EXPECT_EQ(0, in.closes);
    ASSERT_TRUE(in.open(dir.file("a").c_str()));
    ASSERT_TRUE(in.open(dir.file("b").c_str()));
    EXPECT_EQ(1, in.closes);
    uint8_t buf[4] = {};
    // Only 2 of the 4 bytes asked for exist in b, and the first being 4 shows that the second open
    // really switched files.
    EXPECT_EQ(2u, in.readRaw(buf, 4));
    EXPECT_EQ(1, in.reads) << "readRaw goes through read";
    EXPECT_EQ(4, buf[0]);
    in.close();
    EXPECT_EQ(nullptr, in.file());
}

TEST(DefaultStreams, SeekOriginsAndEndOfFile) {
    kestrix::test::TempDir dir;
    kestrix::test::writeFile(dir.file("a"), {10, 11, 12, 13, 14, 15});
    InStream in;
    ASSERT_TRUE(in.open(dir.file("a").c_str()));
    uint8_t b = 0;
    EXPECT_TRUE(in.seek(2, FromStart));
    EXPECT_EQ(1u, in.read(&b, 1));
    EXPECT_EQ(12, b);
    // The read at 2 left the position at 3, so one further is 4, which holds 14.
    EXPECT_TRUE(in.seek(1, FromCurrent));
    EXPECT_EQ(1u, in.read(&b, 1));
    EXPECT_EQ(14, b);
    EXPECT_TRUE(in.seek(-6, FromEnd));
    EXPECT_EQ(1u, in.read(&b, 1));
    EXPECT_EQ(10, b);
    // Any other origin value counts from the start.
    EXPECT_TRUE(in.seek(5, static_cast<SeekOrigin>(7)));
    EXPECT_EQ(1u, in.read(&b, 1));
    EXPECT_EQ(15, b);
    // The position is now 6, equal to the size, and the refused seek leaves it there. No read has
    // come up short yet, so the end is not reported until the next read returns 0.
    EXPECT_FALSE(in.seek(-1, FromStart));
    EXPECT_FALSE(in.endOfFile());
    EXPECT_EQ(0u, in.read(&b, 1));
    EXPECT_TRUE(in.endOfFile());
    in.rewind();
    EXPECT_FALSE(in.endOfFile());
    EXPECT_EQ(1u, in.read(&b, 1));
    EXPECT_EQ(10, b);
    in.close();
}

TEST(DefaultStreams, OutputOpenTruncatesAndSeeksPastTheEnd) {
    kestrix::test::TempDir dir;
    const std::string path = dir.file("o");
    // Old content longer than the new, so any 0xAA left in the result would show that open did not
    // truncate.
    kestrix::test::writeFile(path, std::vector<uint8_t>(100, 0xAA));
    OutStream out;
    ASSERT_TRUE(out.open(path.c_str()));
    EXPECT_EQ(2u, out.write("xy", 2));
    // From 2 to 4, leaving a gap at 2 and 3 that reads back as zeros once z is written at 4. The
    // file is then 5 bytes long, so one before the end is 4 again and w replaces z.
    EXPECT_TRUE(out.seek(2, FromCurrent));
    EXPECT_EQ(1u, out.write("z", 1));
    EXPECT_TRUE(out.seek(-1, FromEnd));
    EXPECT_EQ(1u, out.write("w", 1));
    EXPECT_TRUE(out.seek(0, static_cast<SeekOrigin>(9)));
    EXPECT_EQ(1u, out.write("X", 1));
    out.flush();
    EXPECT_EQ((std::vector<uint8_t>{'X', 'y', 0, 0, 'w'}), kestrix::test::readFile(path));
    out.close();
    EXPECT_FALSE(out.open(dir.file("no/such/folder").c_str()));
}

// A default stream closes the file it opened when it goes: what was written
// is on disk, the descriptors are released, and a stream closed before, or
// never opened, closes nothing again.
TEST(DefaultStreams, DestructorsCloseTheFileTheyOpened) {
    kestrix::test::TempDir dir;
    kestrix::test::writeFile(dir.file("a"), {1});
    int inFd = -1;
    int outFd = -1;
    {
        CountingInStream s;
        ASSERT_TRUE(s.open(dir.file("a").c_str()));
        // The descriptor numbers are taken while the streams live, because the FILE pointers
        // cannot be used after the scope ends.
        inFd = fileno(s.file());
        PeekOutStream o;
        ASSERT_TRUE(o.open(dir.file("b").c_str()));
        outFd = fileno(o.file());
        EXPECT_EQ(1u, o.write("q", 1));
    }
    // Both descriptors are checked before readFile opens anything, since a newly opened file could
    // be given the same number and make a closed one look open.
    EXPECT_EQ(-1, fcntl(inFd, F_GETFD));
    EXPECT_EQ(-1, fcntl(outFd, F_GETFD));
    EXPECT_EQ((std::vector<uint8_t>{'q'}), kestrix::test::readFile(dir.file("b")));
    {
        OutStream closedFirst;
        ASSERT_TRUE(closedFirst.open(dir.file("c").c_str()));
        closedFirst.close();
        InStream neverOpened;
    }
}

// A write the file refuses fails at once, not later at close: the default
// output stream keeps no buffer.
TEST(DefaultStreams, RefusedWriteFailsAtOnce) {
    OutStream full;
    // This Linux device refuses every write for lack of space. A buffering stream would accept the
    // 3 bytes and fail only when flushed.
    ASSERT_TRUE(full.open("/dev/full"));
    EXPECT_EQ(0u, full.write("abc", 3));
    full.close();
}

}  // namespace

namespace {

// Large reads go past the C library's buffer and seeks only move a position,
// yet every mix of small and large reads and seeks delivers what a file
// read byte by byte delivers: the same bytes, the same counts, and the end
// of the file where it is.
TEST(DefaultStreams, LargeReadsAndSeeksKeepTheStreamsMeaning) {
    kestrix::test::TempDir dir;
    std::vector<uint8_t> content(300000);
    // The product alone repeats every 256 bytes. The shifted term adds one for each 512 bytes, so
    // data taken from 512 bytes too far on does not match.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 131 + (i >> 9));
    kestrix::test::writeFile(dir.file("a"), content);

    struct Step {
        char op;  // 'r' read, 's' seek from the start, 'c' from here, 'e' from the end, 'w' rewind
        int64_t value;  // bytes to read, or the seek's offset
    };
    // Sizes lie just below, at and above 4096 and 16384, and the scripts also cross the end and
    // seek past it. In the fourth, the read at 250000 gets 50000 bytes, going back 100000 gives
    // 200000, and the seek to -1 is refused, so the last read starts at 230000.
    const std::vector<std::vector<Step>> scripts = {
        {{'r', 2048}, {'r', 100000}, {'r', 10}, {'r', 50000}, {'r', 200000}, {'r', 5}},
        {{'s', 8192}, {'r', 65536}, {'c', -1000}, {'r', 3}, {'r', 20000}, {'e', -10}, {'r', 40000}},
        {{'r', 7}, {'s', 299990}, {'r', 16384}, {'r', 1}, {'w', 0}, {'r', 16384}, {'c', 5}, {'r', 1}},
        {{'s', 250000}, {'r', 100000}, {'c', -100000}, {'r', 30000}, {'s', -1}, {'r', 2}},
        {{'s', 400000}, {'r', 20000}, {'c', -150000}, {'r', 20000}, {'e', 0}, {'r', 20000}},
        {{'r', 16383}, {'r', 16384}, {'c', 0}, {'r', 16385}, {'s', 0}, {'r', 1}},
        {{'r', 4095}, {'r', 4096}, {'r', 4097}, {'c', -4097}, {'r', 1}, {'r', 4096}, {'e', -4096}, {'r', 4097}},
    };
    for (size_t n = 0; n < scripts.size(); ++n) {
        InStream in;
        ASSERT_TRUE(in.open(dir.file("a").c_str()));
        int64_t position = 0;  // what a byte-by-byte reader would hold
        bool atEnd = false;
        for (size_t k = 0; k < scripts[n].size(); ++k) {
            const Step& step = scripts[n][k];
            SCOPED_TRACE(::testing::Message() << "script " << n << " step " << k);
            if (step.op == 'r') {
                // One byte more than is asked for, filled with 0xEE, so that a write past the
                // returned count is seen and a read of nothing still has a byte to check.
                std::vector<uint8_t> got(static_cast<size_t>(step.value) + 1, 0xEE);
                const size_t count = in.read(got.data(), static_cast<size_t>(step.value));
                const int64_t size = static_cast<int64_t>(content.size());
                // A position past the end is legal and yields 0 bytes, not a negative count.
                const int64_t have = position < size ? std::min<int64_t>(step.value, size - position) : 0;
                ASSERT_EQ(count, static_cast<size_t>(have));
                EXPECT_TRUE(std::equal(got.begin(), got.begin() + have, content.begin() + position));
                EXPECT_EQ(got[static_cast<size_t>(have)], 0xEE) << "nothing past the count";
                position += have;
                // A read that gets exactly what it asked for does not set the end, even if it
                // stops at the last byte.
                atEnd = have < step.value;
            } else if (step.op == 'w') {
                in.rewind();
                position = 0;
                atEnd = false;
            } else {
                const int64_t base = step.op == 's' ? 0 : step.op == 'c' ? position : static_cast<int64_t>(content.size());
                const SeekOrigin origin = step.op == 's' ? FromStart : step.op == 'c' ? FromCurrent : FromEnd;
                // Only a target before the start is refused; one past the end is accepted.
                const bool ok = base + step.value >= 0;
                EXPECT_EQ(in.seek(static_cast<int32_t>(step.value), origin), ok);
                // A refused seek changes neither the position nor the end flag, so the model stays
                // as it was.
                if (ok) {
                    position = base + step.value;
                    atEnd = false;
                }
            }
            EXPECT_EQ(in.endOfFile(), atEnd);
        }
        in.close();
    }
}

}  // namespace
