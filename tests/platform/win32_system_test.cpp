/*
 * Checks GetSystemInfo against sysconf, then sets simulated keys and reads them back through
 * GetAsyncKeyState. Key state outlives a single call, so the keyboard test releases all keys
 * before it starts and again at the end.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "sdk/win32/kestrix_user.h"
#include "sdk/win32/windows.h"

namespace {

TEST(Win32System, ProcessorCountIsTheLogicalProcessorsOnline) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)), info.dwNumberOfProcessors);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
    EXPECT_EQ(static_cast<DWORD>(sysconf(_SC_PAGESIZE)), info.dwPageSize);
}

TEST(Win32Keyboard, HeldKeysReportTheHighBit) {
    KestrixUser_ReleaseAllKeys();
    const int keys[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL};
    for (int held : keys) {
        SCOPED_TRACE(held);
        KestrixUser_SetKey(held, TRUE);
        for (int k : keys) {
            // Only the high bit says that the key is down now.
            const bool down = (GetAsyncKeyState(k) & 0x8000) != 0;
            EXPECT_EQ(k == held, down);
        }
        // The list holds only shift and control keys, so exactly one of the two generic codes must
        // follow the held key.
        const bool shift = held == VK_LSHIFT || held == VK_RSHIFT;
        EXPECT_EQ(shift, (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0);
        EXPECT_EQ(!shift, (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0);
        KestrixUser_SetKey(held, FALSE);
        EXPECT_EQ(0, GetAsyncKeyState(held));
    }
    KestrixUser_SetKey(VK_LSHIFT, TRUE);
    KestrixUser_SetKey(VK_RCONTROL, TRUE);
    KestrixUser_ReleaseAllKeys();
    EXPECT_EQ(0, GetAsyncKeyState(VK_LSHIFT));
    EXPECT_EQ(0, GetAsyncKeyState(VK_RCONTROL));
    // Codes outside the key range read as not pressed.
    EXPECT_EQ(0, GetAsyncKeyState(-1));
    EXPECT_EQ(0, GetAsyncKeyState(4096));
}

}  // namespace
