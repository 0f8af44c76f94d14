/*
 * Exercises the input and output streams in their two modes: path mode, where the stream opens and
 * closes its own file, and host mode, where it works on a handle or export file suite supplied by
 * the host. Injected faults make closes, creates and writes fail, to show what state a stream is
 * left in. Path-mode tests run in a fixture that compares the number of open handles before and
 * after. Host-mode output runs against a fake suite whose in-memory files record what the stream
 * asked for.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "hoststreams/kestrix_instream.h"
#include "hoststreams/kestrix_outstream.h"
#include "sdk/win32/kestrix_faults.h"
#include "tests/platform/wide.h"
#include "tests/support/testing.h"

namespace {

using kestrix::test::readFile;
using kestrix::test::TempDir;
using kestrix::test::wide;
using kestrix::test::writeFile;

// Gives each test a ten-byte file and fails it if a handle is still open at the end. Streams local
// to a test body are destroyed before TearDown runs, so handles closed by destructors are counted
// as closed.
class HostStreams : public ::testing::Test {
protected:
    void SetUp() override {
        handlesBefore = KestrixFiles_OpenHandleCount();
        path = dir.file("ten.bin");
        // Every byte equals its own offset, so the value read tells the position it was read from.
        writeFile(path, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    }
    void TearDown() override {
        // Faults are set for the process and not for one stream, so an unused one would otherwise
        // reach the next test.
        KestrixFaults_Reset();
        EXPECT_EQ(handlesBefore, KestrixFiles_OpenHandleCount()) << "a stream left a handle open";
    }
    TempDir dir;
    std::string path;
    int handlesBefore = 0;
};

TEST_F(HostStreams, InStreamEndOfFileAtTheSizeNotBefore) {
    Kestrix_InStream in;
    EXPECT_FALSE(in.isOpen);
    EXPECT_EQ(INVALID_HANDLE_VALUE, in.handle);
    ASSERT_TRUE(in.open(path.c_str()));
    EXPECT_TRUE(in.isOpen);
    uint8_t buf[16];
    EXPECT_EQ(9u, in.read(buf, 9));
    // Nine of ten bytes are read, so one is left. Reading it reaches the end at once, without a
    // further read that comes back empty.
    EXPECT_FALSE(in.endOfFile());
    EXPECT_EQ(1u, in.readRaw(buf, 1));
    EXPECT_EQ(9, buf[0]);
    EXPECT_TRUE(in.endOfFile());
    EXPECT_EQ(0u, in.read(buf, 4));
}

TEST_F(HostStreams, InStreamSeeks) {
    Kestrix_InStream in;
    ASSERT_TRUE(in.open(wide(path).c_str()));
    uint8_t buf[4];
    ASSERT_TRUE(in.seek(-4, FromEnd));
    ASSERT_EQ(4u, in.read(buf, 4));
    EXPECT_EQ((std::vector<uint8_t>{6, 7, 8, 9}), std::vector<uint8_t>(buf, buf + 4));
    EXPECT_TRUE(in.seek(2, FromStart));
    EXPECT_TRUE(in.seek(3, FromCurrent));
    // The position goes 2, then 5, then 4, so the next byte read is 4.
    EXPECT_TRUE(in.seek(-1, static_cast<SeekOrigin>(9)));  // any other origin: from the current position
    ASSERT_EQ(1u, in.read(buf, 1));
    EXPECT_EQ(4, buf[0]);
    // Eleven back from the end of ten bytes would be position -1.
    EXPECT_FALSE(in.seek(-11, FromEnd));
    in.rewind();
    ASSERT_EQ(1u, in.read(buf, 1));
    EXPECT_EQ(0, buf[0]);
}

TEST_F(HostStreams, InStreamMissingFile) {
    Kestrix_InStream in;
    EXPECT_FALSE(in.open(dir.file("missing.dpx").c_str()));
    EXPECT_FALSE(in.isOpen);
    EXPECT_EQ(INVALID_HANDLE_VALUE, in.handle);
    EXPECT_FALSE(in.open(wide(dir.file("missing.dpx")).c_str()));
    EXPECT_FALSE(in.isOpen);
    uint8_t b;
    EXPECT_EQ(0u, in.read(&b, 1));
    // A stream that did not open counts as being at its end, so a loop that reads until endOfFile
    // stops.
    EXPECT_TRUE(in.endOfFile());
}

TEST_F(HostStreams, InStreamSharesReadingOnly) {
    Kestrix_InStream a, b;
    ASSERT_TRUE(a.open(path.c_str()));
    EXPECT_TRUE(b.open(path.c_str())) << "readers share";
    // The writer itself allows other readers, so the refusal can only come from the share mode the
    // two streams opened with.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, writer) << "a reader does not share writing";
}

TEST_F(HostStreams, FailedCloseLeavesTheStreamOpen) {
    {
        Kestrix_InStream in;
        ASSERT_TRUE(in.open(path.c_str()));
        // Only the next close fails. The stream must keep its handle and still say it is open, or
        // the second close would have nothing to work on and the handle would be lost.
        KestrixFaults_FailCloseHandle(1);
        in.close();
        EXPECT_TRUE(in.isOpen);
        in.close();
        EXPECT_FALSE(in.isOpen);
    }
    {
        Kestrix_OutStream out;
        ASSERT_TRUE(out.open(dir.file("o.bin").c_str()));
        KestrixFaults_FailCloseHandle(1);
        out.close();
        EXPECT_TRUE(out.isOpen);
    }  // the destructor closes it (checked in TearDown)
    {
        // The same for the input stream: after the failed close, its destructor has to try again.
        Kestrix_InStream in;
        ASSERT_TRUE(in.open(path.c_str()));
        KestrixFaults_FailCloseHandle(1);
        in.close();
        EXPECT_TRUE(in.isOpen);
    }
}

// A second open of a path-mode stream closes the first handle; while that
// handle will not close, the open is refused and the stream stays on it.
TEST_F(HostStreams, ReopenClosesTheEarlierHandleOrRefuses) {
    const std::string other = dir.file("other.bin");
    writeFile(other, {42});
    // The narrow and UTF-16 overloads of open are held to the same rules.
    for (bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16 ? "UTF-16 path" : "narrow path");
        auto openIn = [&](Kestrix_InStream& in, const std::string& p) {
            return utf16 ? in.open(wide(p).c_str()) : in.open(p.c_str());
        };
        {
            Kestrix_InStream in;
            ASSERT_TRUE(openIn(in, path));
            ASSERT_TRUE(openIn(in, other));
            // Exactly one more handle than at the start: the second open closed the first file.
            EXPECT_EQ(handlesBefore + 1, KestrixFiles_OpenHandleCount()) << "the first handle leaked";
            uint8_t b = 0;
            ASSERT_EQ(1u, in.read(&b, 1));
            EXPECT_EQ(42, b);

            // The earlier handle is closed before the new file is opened, so a close that fails
            // stops the open there.
            KestrixFaults_FailCloseHandle(1);
            EXPECT_FALSE(openIn(in, path)) << "opened while the earlier handle stayed open";
            EXPECT_TRUE(in.isOpen);
            EXPECT_EQ(handlesBefore + 1, KestrixFiles_OpenHandleCount());
            // The single byte of this file has already been read, so the stream goes back to the
            // start to read it again.
            ASSERT_TRUE(in.seek(0, FromStart));
            ASSERT_EQ(1u, in.read(&b, 1));
            EXPECT_EQ(42, b) << "the stream stays on its file";

            in.close();
            // Here nothing is open beforehand, so a failed open leaves the stream closed, with an
            // invalid handle.
            EXPECT_FALSE(openIn(in, dir.file("missing.bin")));
            EXPECT_FALSE(in.isOpen);
            EXPECT_EQ(INVALID_HANDLE_VALUE, in.handle);
        }
        auto openOut = [&](Kestrix_OutStream& out, const std::string& p) {
            return utf16 ? out.open(wide(p).c_str()) : out.open(p.c_str());
        };
        // Each pass has its own names, so the second does not meet files written by the first.
        const std::string first = dir.file(utf16 ? "w1.bin" : "n1.bin");
        const std::string second = dir.file(utf16 ? "w2.bin" : "n2.bin");
        const std::string third = dir.file(utf16 ? "w3.bin" : "n3.bin");
        {
            Kestrix_OutStream out;
            ASSERT_TRUE(openOut(out, first));
            ASSERT_TRUE(openOut(out, second));
            EXPECT_EQ(handlesBefore + 1, KestrixFiles_OpenHandleCount()) << "the first handle leaked";
            EXPECT_EQ(second, out.path);

            KestrixFaults_FailCloseHandle(1);
            EXPECT_FALSE(openOut(out, third)) << "a create after a failed close reported as success";
            EXPECT_TRUE(out.isOpen);
            EXPECT_EQ(second, out.path);
            EXPECT_EQ(handlesBefore + 1, KestrixFiles_OpenHandleCount());
            struct stat st;
            // Closing comes first, so a refused open must not leave an empty new file behind or
            // truncate an existing one.
            EXPECT_NE(0, stat(third.c_str(), &st)) << "the new file was created";
            EXPECT_EQ(2u, out.write("ok", 2)) << "the stream stays on its file";

            out.close();
            // This time the old handle is already closed and the create itself fails, so the
            // stream ends up closed.
            KestrixFaults_FailCreateFile(1);
            EXPECT_FALSE(openOut(out, third));
            EXPECT_FALSE(out.isOpen);
        }
        // The two bytes written after the refused open went to the second file.
        EXPECT_EQ((std::vector<uint8_t>{'o', 'k'}), readFile(second));
    }
}

// The handle belongs to the host. The stream moves its position but must not close it, either in
// close or in the destructor.
TEST_F(HostStreams, HostModeInStreamRewindsAndNeverCloses) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER middle;
    // The handle is parked at 5, so reading 0 first shows that the constructor went back to the
    // start.
    middle.QuadPart = 5;
    ASSERT_TRUE(SetFilePointerEx(h, middle, nullptr, FILE_BEGIN));
    uint8_t b = 0xFF;
    {
        Kestrix_InStream in(h);
        EXPECT_EQ(h, in.handle);
        ASSERT_EQ(1u, in.read(&b, 1));
        EXPECT_EQ(0, b) << "construction seeks to the start";
        ASSERT_TRUE(in.seek(5, FromStart));
        // In this mode the path is ignored and open reports success after rewinding.
        EXPECT_TRUE(in.open("/ignored/path"));
        ASSERT_EQ(1u, in.read(&b, 1));
        EXPECT_EQ(0, b) << "open rewinds";
        ASSERT_TRUE(in.seek(7, FromStart));
        in.rewind();
        ASSERT_EQ(1u, in.read(&b, 1));
        EXPECT_EQ(0, b) << "rewind rewinds";
        // Four back from the end of ten is position 6, which the read after close must return.
        EXPECT_TRUE(in.seek(-4, FromEnd));
        in.close();
        ASSERT_EQ(1u, in.read(&b, 1)) << "close does nothing";
        EXPECT_EQ(6, b);
    }
    LARGE_INTEGER size;
    // Asking for the size works only on a handle that is still open.
    EXPECT_TRUE(GetFileSizeEx(h, &size)) << "the destructor left the handle open";
    EXPECT_TRUE(CloseHandle(h));
}

TEST_F(HostStreams, OutStreamPathMode) {
    const std::string file = dir.file("out.bin");
    {
        Kestrix_OutStream out;
        EXPECT_FALSE(out.isOpen);
        EXPECT_TRUE(out.path.empty());
        ASSERT_TRUE(out.open(file.c_str()));
        EXPECT_EQ(file, out.path);
        EXPECT_EQ(6u, out.write("abcdef", 6));
        // The text goes from "abcdef" to "abcdXf" by writing at 4, then "aYcdXf" by writing at 1.
        // The position is now 2, one step on is 3, and Z there gives "aYcZXf".
        EXPECT_TRUE(out.seek(-2, FromEnd));
        EXPECT_EQ(1u, out.write("X", 1));
        EXPECT_TRUE(out.seek(1, static_cast<SeekOrigin>(5)));  // any other origin: from the start
        EXPECT_EQ(1u, out.write("Y", 1));
        EXPECT_TRUE(out.seek(1, FromCurrent));
        EXPECT_EQ(1u, out.write("Z", 1));
        out.flush();
        // This reader asks for the least and shares both reading and writing, so the refusal comes
        // from the stream's own share mode.
        HANDLE other = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(INVALID_HANDLE_VALUE, other) << "the writer shares nothing";
    }
    const auto bytes = readFile(file);
    EXPECT_EQ("aYcZXf", std::string(bytes.begin(), bytes.end()));

    // An existing file is truncated.
    Kestrix_OutStream again;
    ASSERT_TRUE(again.open(file.c_str()));
    again.close();
    EXPECT_FALSE(again.isOpen);
    EXPECT_EQ(0u, readFile(file).size());

    Kestrix_OutStream bad;
    // The parent folder does not exist, and open does not create it.
    EXPECT_FALSE(bad.open(dir.file("no/such/folder.dpx").c_str()));
    EXPECT_FALSE(bad.isOpen);
    EXPECT_EQ(0u, bad.write("a", 1));
}

TEST_F(HostStreams, OutStreamUtf16PathKeepsLowBytes) {
    // U+00E9 stays the byte 0xE9; U+0141 keeps only its low byte 0x41.
    const std::u16string name = wide(dir.path() + "/") + u"\u00e9t\u0141.dpx";
    Kestrix_OutStream out;
    ASSERT_TRUE(out.open(name.c_str()));
    // The path member is a shortened copy of the name, one byte per UTF-16 unit, so different
    // names can give the same text and it need not open the file. The file is created under the
    // full UTF-16 name, which is why it is read back by its UTF-8 name.
    const std::string expected = dir.path() + "/\xE9t\x41.dpx";
    EXPECT_EQ(expected, out.path);
    EXPECT_EQ(3u, out.write("dpx", 3));
    out.close();
    EXPECT_EQ(3u, readFile(dir.file("\xC3\xA9t\xC5\x81.dpx")).size()) << "the file itself has the real name";
}

TEST_F(HostStreams, OutStreamShortWriteOnAFullDisk) {
    Kestrix_OutStream out;
    ASSERT_TRUE(out.open(dir.file("full.bin").c_str()));
    // Three bytes are allowed in total: the first write is cut from 6 to 3, and the next gets
    // nothing. Callers must compare the count returned with the count they asked for.
    KestrixFaults_LimitWrites(3);
    EXPECT_EQ(3u, out.write("abcdef", 6));
    EXPECT_EQ(0u, out.write("g", 1));
}

// An export file suite over in-memory files, with switches for its failures.
struct FakeFile {
    std::vector<uint8_t> bytes;
    int64_t position = 0;
    bool open = false;
    // opens and closes count only successful calls. closeFailures is the number of closes still to
    // be refused and goes down by one each time.
    int opens = 0, closes = 0, closeFailures = 0;
    bool failOpen = false;
    std::u16string path;
};
// Suite functions are plain function pointers with no context argument, so their state has to be
// global. They look files up with at(), which throws for an unknown key, so a test must create its
// entry before opening a stream on it. Each test clears the map first.
std::map<csSDK_FileObject, FakeFile> fakeFiles;

// Opening empties the file, as creating it would. A refused open changes nothing and is not
// counted.
prSuiteError fakeOpen(csSDK_FileObject f) {
    FakeFile& file = fakeFiles.at(f);
    if (file.failOpen) return -1;
    file.open = true;
    ++file.opens;
    file.bytes.clear();
    file.position = 0;
    return suiteError_NoError;
}

prSuiteError fakeWrite(csSDK_FileObject f, void* data, csSDK_int32 size) {
    FakeFile& file = fakeFiles.at(f);
    if (!file.open || size < 0) return -1;
    auto* p = static_cast<uint8_t*>(data);
    // The file only grows, so writing in the middle overwrites in place. With 4 bytes and position
    // 1, a one-byte write needs 2 and no resize happens; a write past the end fills the gap with
    // zeros.
    if (file.bytes.size() < static_cast<size_t>(file.position) + size) file.bytes.resize(file.position + size);
    std::memcpy(file.bytes.data() + file.position, p, static_cast<size_t>(size));
    file.position += size;
    return suiteError_NoError;
}

prSuiteError fakeSeek(csSDK_FileObject f, prInt64 position, prInt64* newPosition, PrFileSeekMode mode) {
    FakeFile& file = fakeFiles.at(f);
    if (!file.open) return -1;
    int64_t base = mode == fileSeekMode_Begin ? 0 : mode == fileSeekMode_Current ? file.position
                                                                                 : static_cast<int64_t>(file.bytes.size());
    // An unknown mode was given the end as its base above, but is refused here before that base is
    // used. Positions past the end are accepted, negative ones are not.
    if (mode != fileSeekMode_Begin && mode != fileSeekMode_Current && mode != fileSeekMode_End) return -1;
    if (base + position < 0) return -1;
    file.position = base + position;
    *newPosition = file.position;
    return suiteError_NoError;
}

prSuiteError fakeClose(csSDK_FileObject f) {
    FakeFile& file = fakeFiles.at(f);
    // A refused close leaves the file open, so a later one can succeed and be counted.
    if (file.closeFailures > 0) {
        --file.closeFailures;
        return -1;
    }
    if (!file.open) return -1;
    file.open = false;
    ++file.closes;
    return suiteError_NoError;
}

// Called twice: with no buffer it reports the length in UTF-16 units, and with one it copies the
// text.
prSuiteError fakePath(csSDK_FileObject f, csSDK_int32* length, prUTF16Char* out) {
    const FakeFile& file = fakeFiles.at(f);
    if (!out) {
        *length = static_cast<csSDK_int32>(file.path.size());
        return suiteError_NoError;
    }
    // Copies at most the units the caller has room for and adds no terminator, so the caller must
    // go by the length.
    size_t n = std::min(file.path.size(), static_cast<size_t>(*length));
    std::memcpy(out, file.path.data(), n * sizeof(prUTF16Char));
    return suiteError_NoError;
}

// The functions are matched by position, so their order must follow the members of the suite.
const PrSDKExportFileSuite fakeSuite = {fakeOpen, fakeWrite, fakeSeek, fakeClose, fakePath};

// A host-mode stream opens its file in the constructor, so failure there is reported by an
// exception and not by a closed stream.
TEST(HostModeOutStream, ThrowsWhenTheSuiteIsMissingOrCannotOpen) {
    fakeFiles.clear();
    EXPECT_THROW(Kestrix_OutStream(nullptr, 1), std::exception);
    // Indexing creates the entry that fakeOpen then looks up.
    fakeFiles[2].failOpen = true;
    EXPECT_THROW(Kestrix_OutStream(&fakeSuite, 2), std::exception);
    EXPECT_EQ(0, fakeFiles[2].opens);
}

TEST(HostModeOutStream, WritesThroughTheSuite) {
    fakeFiles.clear();
    FakeFile& file = fakeFiles[7];
    file.path = u"/out/\u00e9t\u0141.dpx";
    {
        Kestrix_OutStream out(&fakeSuite, 7);
        EXPECT_TRUE(out.isOpen);
        // All access goes through the suite, so the Win32 handle stays invalid.
        EXPECT_EQ(INVALID_HANDLE_VALUE, out.handle);
        EXPECT_EQ("/out/\xE9t\x41.dpx", out.path);
        EXPECT_EQ(4u, out.write("abcd", 4));
        // Three back from the end of "abcd" is 1, giving "aXcd"; Y at the start then gives "YXcd".
        EXPECT_TRUE(out.seek(-3, FromEnd));
        EXPECT_EQ(1u, out.write("X", 1));
        EXPECT_TRUE(out.seek(0, static_cast<SeekOrigin>(6)));  // any other origin: from the start
        EXPECT_EQ(1u, out.write("Y", 1));
        out.flush();
        EXPECT_TRUE(out.open("/ignored"));
        // The position was 1 after Y, so 0 shows the rewind.
        EXPECT_EQ(0, file.position) << "open rewinds";
        EXPECT_EQ(1, file.opens) << "open does not reopen";
        file.closeFailures = 1;
        out.close();
        EXPECT_TRUE(out.isOpen) << "a failed close leaves the stream open";
        out.close();
        EXPECT_FALSE(out.isOpen);
        // Once closed, a host-mode stream cannot be opened again, and writes return 0.
        EXPECT_FALSE(out.open("/ignored"));
        EXPECT_EQ(0u, out.write("z", 1));
    }
    // The refused close is not counted and the destructor adds none, so the one successful close
    // is the total.
    EXPECT_EQ(1, file.closes) << "the destructor does not close twice";
    EXPECT_EQ("YXcd", std::string(file.bytes.begin(), file.bytes.end()));

    // Sets a one-letter path and, by indexing, creates the entry the suite needs.
    fakeFiles[8].path.push_back(u'p');
    {
        Kestrix_OutStream out(&fakeSuite, 8);
    }
    EXPECT_EQ(1, fakeFiles[8].closes) << "the destructor closes";
}

}  // namespace
