/*
 * Drives HostMemory, the accounting allocator that test hosts hand to plug-ins, through its
 * bookkeeping and its failure paths. Each test builds its own HostMemory, so totals, misuse
 * records and refusal switches start fresh and the exact counts can be checked. Blocks are granted
 * under an owner and an optional description, and those come back in the leak, lock and end-of-run
 * texts. Refusals and misuse show up as null or false results and as counters, so a test makes its
 * calls first and reads the tallies afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hosts/common/host_memory.h"
#include "hosts/common/json_report.h"
#include "sdk/win32/kestrix_faults.h"

namespace {

using kestrix::host::BlockKind;
using kestrix::host::HostMemory;

// Of three blocks two are given back, so the one left must come back with its kind, owner,
// description and size intact.
TEST(HostMemory, CatchesALeakWithOwnerAndSize) {
    HostMemory memory;
    void* kept = memory.newPointer(100, "Kestrix.8bi", "band buffer", BlockKind::Buffer);
    void* freed = memory.newPointer(50, "Kestrix.8bi");
    HostMemory::Handle h = memory.newHandle(32, "Kestrix.8bi", "revertInfo");
    ASSERT_TRUE(kept && freed && h);
    EXPECT_TRUE(memory.disposePointer(freed));
    EXPECT_TRUE(memory.disposeHandle(h));

    const auto left = memory.outstanding();
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(BlockKind::Buffer, left[0].kind);
    EXPECT_EQ("Kestrix.8bi", left[0].owner);
    EXPECT_EQ("band buffer", left[0].description);
    EXPECT_EQ(100u, left[0].size);
    EXPECT_NE(std::string::npos, memory.leakReport().find("100 bytes owned by Kestrix.8bi (band buffer)"));
    EXPECT_EQ(100u, memory.totals().outstandingBytes);
    // The peak is the sum while all three blocks were live: 100 + 50 + 32 = 182. Freeing lowers
    // the outstanding bytes to 100 but not the peak.
    EXPECT_EQ(182u, memory.totals().peakBytes);

    EXPECT_TRUE(memory.disposePointer(kept));
    EXPECT_TRUE(memory.outstanding().empty());
    EXPECT_EQ("", memory.leakReport());
    EXPECT_TRUE(memory.misuse().empty());
}

// Each wrong call returns false and adds one misuse record. The five are the second free of p, the
// address of a local, a handle passed as a pointer, an unlock without a lock, and the second
// dispose of h.
TEST(HostMemory, RecordsMisuseInsteadOfCrashing) {
    HostMemory memory;
    void* p = memory.newPointer(8, "owner");
    EXPECT_TRUE(memory.disposePointer(p));
    EXPECT_FALSE(memory.disposePointer(p));  // double free
    int local = 0;
    EXPECT_FALSE(memory.disposePointer(&local));
    HostMemory::Handle h = memory.newHandle(4, "owner");
    // The refused call must leave the handle live, because the proper disposeHandle below still
    // has to succeed.
    EXPECT_FALSE(memory.disposePointer(h)) << "a handle is not a pointer";
    EXPECT_FALSE(memory.unlockHandle(h));
    EXPECT_TRUE(memory.disposeHandle(h));
    EXPECT_FALSE(memory.disposeHandle(h));
    EXPECT_EQ(5u, memory.misuse().size());
}

// A handle is the address of a master pointer. The block behind it may move when it is resized, so
// the contents are read through *h again after each setHandleSize and no earlier copy of *h is
// kept.
TEST(HostMemory, HandlesResizeUnderTheirMasterPointer) {
    HostMemory memory;
    HostMemory::Handle h = memory.newHandle(4, "owner", "settings");
    std::memcpy(*h, "abcd", 4);
    EXPECT_EQ(*h, memory.lockHandle(h));
    EXPECT_EQ(1, memory.findHandle(h)->locks);
    // The lock is given back before the resize, so the growth below is tested on an unlocked
    // handle.
    EXPECT_TRUE(memory.unlockHandle(h));
    ASSERT_TRUE(memory.setHandleSize(h, 4096));
    EXPECT_EQ(0, std::memcmp(*h, "abcd", 4));
    // Only 4 bytes were written, so the last byte of the 4096 lies in the grown part.
    EXPECT_EQ(0, (*h)[4095]) << "growth is zero-filled";
    EXPECT_EQ(4096u, memory.findHandle(h)->size);
    ASSERT_TRUE(memory.setHandleSize(h, 2));
    EXPECT_EQ(2u, memory.findHandle(h)->size);
    EXPECT_EQ(0, std::memcmp(*h, "ab", 2));
    EXPECT_TRUE(memory.disposeHandle(h));
    EXPECT_FALSE(memory.isLiveHandle(h));
}

// Three switches are tried in turn: refuse the next n requests, refuse requests above a size, and
// refuse everything after n grants. Requests that are let through in between show that each switch
// stops only what it names.
TEST(HostMemory, RefusalSwitches) {
    HostMemory memory;
    memory.refuseNext(1);
    EXPECT_EQ(nullptr, memory.newPointer(1, "o"));
    void* a = memory.newPointer(1, "o");
    EXPECT_NE(nullptr, a);
    memory.refuseAbove(1000);
    EXPECT_EQ(nullptr, memory.newHandle(1001, "o"));
    HostMemory::Handle h = memory.newHandle(10, "o");
    ASSERT_NE(nullptr, h);
    // Growing a handle passes through the same size limit as making one.
    EXPECT_FALSE(memory.setHandleSize(h, 2000));
    EXPECT_EQ(10u, memory.findHandle(h)->size) << "a refused growth keeps the handle";
    memory.clearRefusals();
    // One request is granted and the next refused, so b is a real block and the call after it
    // gives null.
    memory.refuseAfter(1);
    void* b = memory.newPointer(1, "o");
    EXPECT_NE(nullptr, b);
    EXPECT_EQ(nullptr, memory.newPointer(1, "o"));
    // The four are the first pointer, the 1001-byte handle, the growth to 2000 and the pointer
    // after b. clearRefusals lifted the switches in between but kept this count.
    EXPECT_EQ(4u, memory.totals().refusals);
    memory.clearRefusals();
    EXPECT_TRUE(memory.disposePointer(a));
    EXPECT_TRUE(memory.disposePointer(b));
    EXPECT_TRUE(memory.disposeHandle(h));
}

// A block of exactly the limit is granted and one byte more refused, for
// every way a block is made or grown.
TEST(HostMemory, TheLimitItselfIsGranted) {
    // Sizes are tried in pairs, 4096 and 4097, so an off-by-one in the comparison fails one of the
    // two.
    constexpr size_t kLimit = 4096;
    HostMemory memory;
    memory.refuseAbove(kLimit);
    for (BlockKind kind : {BlockKind::Pointer, BlockKind::Buffer}) {
        SCOPED_TRACE(kestrix::host::blockKindName(kind));
        void* atLimit = memory.newPointer(kLimit, "o", "", kind);
        EXPECT_NE(nullptr, atLimit);
        EXPECT_EQ(nullptr, memory.newPointer(kLimit + 1, "o", "", kind));
        EXPECT_TRUE(memory.disposePointer(atLimit));
    }
    HostMemory::Handle h = memory.newHandle(kLimit, "o");
    EXPECT_NE(nullptr, h);
    EXPECT_EQ(nullptr, memory.newHandle(kLimit + 1, "o"));
    EXPECT_TRUE(memory.disposeHandle(h));

    void* p = memory.newPointer(1, "o");
    ASSERT_NE(nullptr, p);
    // A refused resize returns null but leaves p allocated at its old size, which is why p can be
    // resized again on the next line. After that one succeeds, only the returned pointer may be
    // used.
    EXPECT_EQ(nullptr, memory.resizePointer(p, kLimit + 1));
    void* grown = memory.resizePointer(p, kLimit);
    ASSERT_NE(nullptr, grown);
    EXPECT_EQ(kLimit, memory.findPointer(grown)->size);
    EXPECT_TRUE(memory.disposePointer(grown));

    h = memory.newHandle(1, "o");
    ASSERT_NE(nullptr, h);
    EXPECT_FALSE(memory.setHandleSize(h, kLimit + 1));
    EXPECT_TRUE(memory.setHandleSize(h, kLimit));
    EXPECT_EQ(kLimit, memory.findHandle(h)->size);
    EXPECT_TRUE(memory.disposeHandle(h));

    // One refusal for each of the two pointer kinds, then one each for newHandle, resizePointer
    // and setHandleSize.
    EXPECT_EQ(5u, memory.totals().refusals);
    EXPECT_TRUE(memory.outstanding().empty());
}

// Live handles locked more often than unlocked, one line each with owner,
// description, size and the count of locks left; balanced and freed ones are not named.
TEST(HostMemory, NamesHandlesLeftLocked) {
    HostMemory memory;
    HostMemory::Handle once = memory.newHandle(32, "Kestrix.8bi", "revertInfo");
    HostMemory::Handle balanced = memory.newHandle(8, "Kestrix.8bi", "globals");
    // An empty owner is printed as "(no owner)", and a missing description leaves out its
    // parentheses.
    HostMemory::Handle twice = memory.newHandle(16, "");
    HostMemory::Handle freed = memory.newHandle(4, "o");
    void* pointer = memory.newPointer(12, "o");
    ASSERT_TRUE(once && balanced && twice && freed && pointer);
    EXPECT_TRUE(memory.lockedHandles().empty());
    memory.lockHandle(once);
    memory.lockHandle(balanced);
    memory.unlockHandle(balanced);
    memory.lockHandle(twice);
    memory.lockHandle(twice);
    memory.lockHandle(freed);
    // A handle may be disposed while locked; its lock goes with it and is not listed below.
    EXPECT_TRUE(memory.disposeHandle(freed));
    EXPECT_EQ(memory.lockedHandles(),
              (std::vector<std::string>{"handle of 32 bytes owned by Kestrix.8bi (revertInfo) left locked 1 time(s)",
                                        "handle of 16 bytes owned by (no owner) left locked 2 time(s)"}));
    // One unlock settles the first handle but takes the second only from 2 to 1, so the second
    // stays listed with the new count.
    memory.unlockHandle(once);
    memory.unlockHandle(twice);
    EXPECT_EQ(memory.lockedHandles(),
              std::vector<std::string>{"handle of 16 bytes owned by (no owner) left locked 1 time(s)"});
    memory.unlockHandle(twice);
    EXPECT_TRUE(memory.lockedHandles().empty());
}

// The end-of-run accounting every host shares names a handle left locked.
TEST(HostMemory, EndOfRunProblemsNameHandlesLeftLocked) {
    HostMemory memory;
    HostMemory::Handle h = memory.newHandle(24, "plug-in 42", "options");
    ASSERT_NE(nullptr, h);
    memory.lockHandle(h);
    // The count of open files is taken up front and passed to each call, so the final list can be
    // empty whatever the process already had open.
    const int files = KestrixFiles_OpenHandleCount();
    const std::vector<std::string> problems = kestrix::host::endOfRunProblems(memory, nullptr, files);
    // The handle is still allocated as well as locked, so the list is searched for the lock entry
    // and not compared whole.
    EXPECT_NE(std::find(problems.begin(), problems.end(),
                        "handle of 24 bytes owned by plug-in 42 (options) left locked 1 time(s)"),
              problems.end())
        << ::testing::PrintToString(problems);
    memory.unlockHandle(h);
    // With the lock gone, the same handle is reported only as a leak.
    EXPECT_EQ(kestrix::host::endOfRunProblems(memory, nullptr, files),
              std::vector<std::string>{"leaked handle of 24 bytes owned by plug-in 42 (options)"});
    memory.disposeHandle(h);
    EXPECT_TRUE(kestrix::host::endOfRunProblems(memory, nullptr, files).empty());
}

// The last argument asks for a block that is not zeroed. Such a block is filled with 0xCD, so code
// that reads it before writing sees a recognisable value and not a lucky zero.
TEST(HostMemory, FillsUnzeroedBlocksWithAPattern) {
    HostMemory memory;
    auto* p = static_cast<unsigned char*>(memory.newPointer(16, "o", "", BlockKind::Pointer, false));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0xCD, p[15]);
    void* moved = memory.resizePointer(p, 32);
    ASSERT_NE(nullptr, moved);
    // Byte 15 is the last of the old 16 bytes, so this checks that the resize carried the contents
    // over.
    EXPECT_EQ(0xCD, static_cast<unsigned char*>(moved)[15]);
    EXPECT_TRUE(memory.disposePointer(moved));
    // The old address is only looked up, not read. It must be unknown whether the resize moved the
    // block or kept it in place, since the block has been disposed either way.
    EXPECT_FALSE(memory.findPointer(p));
}

}  // namespace
