/*
 * Runs the Win32 file calls against real files in a temporary folder and checks three things: what
 * the call returns, what GetLastError says, and what is on disk. The disk is read back with stat
 * and readFile, so a call cannot vouch for its own effect. The fixture compares the count of open
 * handles before and after a test, which makes closing handles part of what is tested.
 * GetLastError has to be read straight after the call it describes, before another call can
 * replace it. Faults switched on by a test are cleared in TearDown.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "sdk/win32/kestrix_faults.h"
#include "sdk/win32/windows.h"
#include "tests/platform/wide.h"
#include "tests/support/testing.h"

namespace {

using kestrix::test::readFile;
using kestrix::test::TempDir;
using kestrix::test::wide;
using kestrix::test::writeFile;

// Asks the file system directly instead of using the calls under test. Any stat failure counts as
// absent, not just a missing file.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The caller owns the returned handle and must close it, or TearDown fails the test. The converted
// path is a temporary that lives until the call returns, so its pointer must not be kept.
HANDLE openW(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    return CreateFileW(wide(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

class Win32Files : public ::testing::Test {
protected:
    // Takes a baseline instead of expecting zero, so a handle leaked by one test is not blamed on
    // the tests after it.
    void SetUp() override { handlesBefore = KestrixFiles_OpenHandleCount(); }
    void TearDown() override {
        // Runs even when an ASSERT ended the test early, so a fault still switched on does not
        // reach the next test.
        KestrixFaults_Reset();
        EXPECT_EQ(handlesBefore, KestrixFiles_OpenHandleCount()) << "a test left a handle open";
    }
    // A new fixture object is made for each test, so file names may repeat between tests without
    // clashing.
    TempDir dir;
    int handlesBefore = 0;
};

// One row of the table below. Success and error code are separate fields because an open can
// succeed and still report ERROR_ALREADY_EXISTS.
struct DispositionCase {
    DWORD disposition;
    bool fileExists;
    bool opens;
    DWORD lastError;
    long sizeAfter;  // -1: no file
};

TEST_F(Win32Files, CreationDispositions) {
    const DispositionCase cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, 0},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 3},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, 3},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 3},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, -1},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
    };
    int n = 0;
    for (const DispositionCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n));
        // Each row gets its own file, d0, d1 and so on, so nothing left by an earlier row affects
        // the next. The increment comes after the trace text, so "case 3" is about file d3.
        const std::string path = dir.file("d" + std::to_string(n++));
        // Three bytes tell the outcomes apart afterwards: size 3 means the content was kept, size
        // 0 that it was truncated.
        if (c.fileExists) writeFile(path, {1, 2, 3});
        HANDLE h = openW(path, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        // Checked on success too: a plain success must reset the code. Row 1 leaves
        // ERROR_FILE_EXISTS behind, and row 2 expects ERROR_SUCCESS.
        EXPECT_EQ(c.lastError, GetLastError());
        EXPECT_EQ(c.opens, h != INVALID_HANDLE_VALUE);
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        // Tested before the cast below, where -1 would turn into a huge size_t.
        if (c.sizeAfter < 0) {
            EXPECT_FALSE(exists(path));
        } else {
            EXPECT_EQ(static_cast<size_t>(c.sizeAfter), readFile(path).size());
        }
    }
}

TEST_F(Win32Files, MissingFolderAndDirectoriesAreRefused) {
    // The folder "no" is what is missing here, which gives a different code from a missing file in
    // an existing folder (ERROR_FILE_NOT_FOUND in the table above).
    EXPECT_EQ(INVALID_HANDLE_VALUE, openW(dir.file("no/such.dpx"), GENERIC_READ, 0, OPEN_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, openW(dir.path(), GENERIC_READ, 0, OPEN_EXISTING));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileW(u"", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());
}

// One handle goes through all the steps, and each step depends on the position the previous one
// left, so their order matters.
TEST_F(Win32Files, ReadWriteSeekAndSize) {
    const std::string path = dir.file("rw.bin");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(10u, n);
    LARGE_INTEGER size, pos, move;
    EXPECT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(10, size.QuadPart);
    // Four back from the end of ten bytes is position 6, leaving "6789" for a read that asks for
    // eight.
    move.QuadPart = -4;
    EXPECT_TRUE(SetFilePointerEx(h, move, &pos, FILE_END));
    EXPECT_EQ(6, pos.QuadPart);
    char buf[8] = {};
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));
    EXPECT_EQ(4u, n);
    EXPECT_EQ("6789", std::string(buf, 4));
    EXPECT_TRUE(ReadFile(h, buf, 8, &n, nullptr));  // at the end: success, nothing read
    EXPECT_EQ(0u, n);
    // Eleven back from the end of ten bytes would be position -1.
    move.QuadPart = -11;
    EXPECT_FALSE(SetFilePointerEx(h, move, &pos, FILE_END));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NEGATIVE_SEEK), GetLastError());
    move.QuadPart = 2;
    // The move methods are 0, 1 and 2, so 3 is the first invalid one. The null argument says the
    // new position is not wanted.
    EXPECT_FALSE(SetFilePointerEx(h, move, nullptr, 3));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    // Position 2 from the start: "ab" replaces "23" and the other eight bytes stay, as the final
    // comparison shows.
    EXPECT_TRUE(SetFilePointerEx(h, move, nullptr, FILE_BEGIN));
    EXPECT_TRUE(WriteFile(h, "ab", 2, &n, nullptr));
    EXPECT_TRUE(FlushFileBuffers(h));
    EXPECT_TRUE(CloseHandle(h));
    // A handle already closed must be recognised as invalid, not closed twice.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    const auto bytes = readFile(path);
    EXPECT_EQ("01ab456789", std::string(bytes.begin(), bytes.end()));
}

TEST_F(Win32Files, AccessIsEnforcedPerHandle) {
    const std::string path = dir.file("a.bin");
    writeFile(path, {1, 2, 3});
    // Both opens share reading and writing, so the two handles can coexist and only their own
    // access rights are tested.
    HANDLE r = openW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    HANDLE w = openW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, r);
    ASSERT_NE(INVALID_HANDLE_VALUE, w);
    // Starts at 7 so that the zero expected below proves the refused write cleared the count.
    DWORD n = 7;
    char b[3];
    EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    EXPECT_EQ(0u, n);
    EXPECT_FALSE(ReadFile(w, b, 3, &n, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    // Flushing needs write access, which this handle lacks.
    EXPECT_FALSE(FlushFileBuffers(r));
    // Each handle has its own position.
    EXPECT_TRUE(WriteFile(w, "\x09", 1, &n, nullptr));
    // The write moved only the position of w, so r still reads from the start and gets 9, 2, 3.
    // The new byte is visible without a flush.
    EXPECT_TRUE(ReadFile(r, b, 3, &n, nullptr));
    EXPECT_EQ(3u, n);
    EXPECT_EQ(9, b[0]);
    EXPECT_TRUE(CloseHandle(r));
    EXPECT_TRUE(CloseHandle(w));
}

// Two opens in order. The second succeeds only if the first shares the access it asks for and it
// shares the access the first already has. For W, SR then R, SR, the read is allowed by the first,
// but the second does not share writing, so it is refused.
struct ShareCase {
    DWORD firstAccess, firstShare, secondAccess, secondShare;
    bool allowed;
};

TEST_F(Win32Files, ShareModesBetweenHandles) {
    const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
    const ShareCase cases[] = {
        {R, SR, R, SR, true},
        {R, SR, W, SR | SW, false},   // the first does not share writing
        {W, 0, R, SR | SW, false},    // the first shares nothing
        {R, SR | SW, W, SR | SW, true},
        {W, SR, R, SR, false},        // the second does not let the first write
        {W, SR, R, SR | SW, true},
        {R, SR, R, 0, false},         // the second does not let the first read
    };
    // All rows use this one file, so each must close both handles before the next row starts.
    const std::string path = dir.file("s.bin");
    writeFile(path, {1});
    int n = 0;
    for (const ShareCase& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        HANDLE first = openW(path, c.firstAccess, c.firstShare, OPEN_EXISTING);
        ASSERT_NE(INVALID_HANDLE_VALUE, first);
        HANDLE second = openW(path, c.secondAccess, c.secondShare, OPEN_EXISTING);
        EXPECT_EQ(c.allowed, second != INVALID_HANDLE_VALUE);
        if (second != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(second));
        } else {
            EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
        }
        EXPECT_TRUE(CloseHandle(first));
        // Repeats the refused or allowed open with no other handle left, showing that a closed
        // handle gives up its claims.
        second = openW(path, c.secondAccess, c.secondShare, OPEN_EXISTING);
        EXPECT_NE(INVALID_HANDLE_VALUE, second) << "refused once the first handle is closed";
        CloseHandle(second);
    }
    // A refused CREATE_ALWAYS must not have truncated the file.
    HANDLE holder = openW(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_EQ(INVALID_HANDLE_VALUE, openW(path, GENERIC_WRITE, 0, CREATE_ALWAYS));
    EXPECT_EQ(1u, readFile(path).size());
    CloseHandle(holder);
}

TEST_F(Win32Files, CopyFile) {
    const std::string a = dir.file("a"), b = dir.file("b");
    writeFile(a, {1, 2, 3});
    writeFile(b, {9});
    // TRUE means fail if the target exists; FALSE, used below, overwrites it.
    EXPECT_FALSE(CopyFileW(wide(a).c_str(), wide(b).c_str(), TRUE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_EXISTS), GetLastError());
    EXPECT_EQ(std::vector<uint8_t>{9}, readFile(b));
    EXPECT_TRUE(CopyFileW(wide(a).c_str(), wide(b).c_str(), FALSE));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), readFile(b));
    EXPECT_TRUE(CopyFileW(wide(a).c_str(), wide(dir.file("c")).c_str(), TRUE));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), readFile(dir.file("c")));
    // The missing source must be noticed before the target is created, so "d" must not appear.
    EXPECT_FALSE(CopyFileW(wide(dir.file("missing")).c_str(), wide(dir.file("d")).c_str(), FALSE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(exists(dir.file("d")));
    // Onto itself: refused, content kept.
    EXPECT_FALSE(CopyFileW(wide(a).c_str(), wide(a).c_str(), FALSE));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), readFile(a));
    // A source open for writing by a handle that shares only reading.
    HANDLE w = openW(a, GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
    // The writer does share reading, so the refusal comes from the other direction: the copy does
    // not share writing with it.
    EXPECT_FALSE(CopyFileW(wide(a).c_str(), wide(dir.file("e")).c_str(), FALSE));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    CloseHandle(w);
}

TEST_F(Win32Files, MoveAndDelete) {
    const std::string a = dir.file("a"), b = dir.file("b");
    writeFile(a, {1});
    writeFile(b, {2});
    // Moving never overwrites, and reports ERROR_ALREADY_EXISTS where the copy above reports
    // ERROR_FILE_EXISTS.
    EXPECT_FALSE(MoveFileW(wide(a).c_str(), wide(b).c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    EXPECT_EQ(std::vector<uint8_t>{1}, readFile(a));
    EXPECT_EQ(std::vector<uint8_t>{2}, readFile(b));

    EXPECT_FALSE(DeleteFileW(wide(dir.file("missing")).c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_FALSE(DeleteFileW(wide(dir.path()).c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());

    // Open without delete sharing: neither renamed nor deleted.
    HANDLE h = openW(b, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_FALSE(DeleteFileW(wide(b).c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_FALSE(MoveFileW(wide(b).c_str(), wide(dir.file("c")).c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    CloseHandle(h);

    // The same delete that was refused above succeeds once h is closed, which also frees the name
    // for the move that failed first.
    EXPECT_TRUE(DeleteFileW(wide(b).c_str()));
    EXPECT_FALSE(exists(b));
    EXPECT_TRUE(MoveFileW(wide(a).c_str(), wide(b).c_str()));
    EXPECT_FALSE(exists(a));
    EXPECT_EQ(std::vector<uint8_t>{1}, readFile(b));
    EXPECT_FALSE(MoveFileW(wide(a).c_str(), wide(dir.file("z")).c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST_F(Win32Files, Utf16PathsBecomeUtf8) {
    // "é", a character above U+FFFF, and a CJK character.
    const std::u16string name = u"caf\u00e9-\U0001F600-\u6f22.dpx";
    // The same name as UTF-8 bytes. The character above U+FFFF is two UTF-16 units but must become
    // one four-byte sequence, not two three-byte ones.
    const std::string utf8 = dir.file("caf\xC3\xA9-\xF0\x9F\x98\x80-\xE6\xBC\xA2.dpx");
    const std::u16string full = wide(dir.path() + "/") + name;
    HANDLE h = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    EXPECT_TRUE(exists(utf8));
    // A high surrogate with no low one after it has no UTF-8 form, so the name is refused rather
    // than altered.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileW(lone, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_NAME), GetLastError());
}

TEST_F(Win32Files, FaultSwitches) {
    const std::string path = dir.file("f.bin");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    EXPECT_EQ(handlesBefore + 1, KestrixFiles_OpenHandleCount());
    char name[512];
    // Indexes start at 0, so the earlier count is the index of the newest handle. The returned
    // length leaves out the terminator.
    EXPECT_EQ(static_cast<int>(path.size()), KestrixFiles_OpenHandlePath(handlesBefore, name, sizeof name));
    EXPECT_EQ(path, name);

    // The limit is a budget across writes: five of the eight bytes are stored, then the next write
    // stores none.
    KestrixFaults_LimitWrites(5);
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(h, "abcdefgh", 8, &n, nullptr));
    EXPECT_EQ(5u, n);
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(0u, n);
    KestrixFaults_LimitWrites(-1);

    KestrixFaults_FailReadFile(1);
    char b[4];
    EXPECT_FALSE(ReadFile(h, b, 4, &n, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_READ_FAULT), GetLastError());

    // Arms a single failure: this close fails and the later one succeeds. Without that second
    // close the handle would count as leaked.
    KestrixFaults_FailCloseHandle(1);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(static_cast<DWORD>(ERROR_GEN_FAILURE), GetLastError());
    LARGE_INTEGER size;
    EXPECT_TRUE(GetFileSizeEx(h, &size)) << "a failed close leaves the handle usable";
    EXPECT_EQ(5, size.QuadPart);
    EXPECT_TRUE(CloseHandle(h));

    KestrixFaults_FailCreateFile(1);
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
}

TEST_F(Win32Files, TextConversion) {
    char16_t buffer[8];
    // A length of -1 includes the terminator: four characters and a zero make 5 units.
    EXPECT_EQ(5, MultiByteToWideChar(CP_UTF8, 0, "caf\xC3\xA9", -1, buffer, 8));
    EXPECT_EQ(u"caf\u00e9", std::u16string(buffer));
    // Seven units are needed and three are offered, so the call returns 0, not a partial count.
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, 0, "abcdef", -1, buffer, 3));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER), GetLastError());
    EXPECT_EQ(0, MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3", 1, buffer, 8));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION), GetLastError());
    char narrow[16];
    // Three ASCII bytes, two for the accented letter and the terminator make 6.
    EXPECT_EQ(6, WideCharToMultiByte(CP_UTF8, 0, u"caf\u00e9", -1, narrow, 16, nullptr, nullptr));
    EXPECT_STREQ("caf\xC3\xA9", narrow);
}

}  // namespace
