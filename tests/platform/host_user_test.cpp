/*
 * Checks the host's simulated user, meaning held keys and scripted dialog actions, through the
 * Win32 calls and counters that plug-in code would see, along with the UTF-8 to UTF-16
 * conversions.
 */
#include <gtest/gtest.h>

#include "hosts/common/user_input.h"
#include "hosts/common/utf16_text.h"
#include "sdk/win32/kestrix_user.h"
#include "sdk/win32/windows.h"

namespace {

TEST(HostUser, HoldsNamedKeys) {
    ASSERT_TRUE(kestrix::host::holdKeys("shift,rctrl"));
    EXPECT_TRUE(GetAsyncKeyState(VK_LSHIFT) & 0x8000);
    EXPECT_TRUE(GetAsyncKeyState(VK_RCONTROL) & 0x8000);
    EXPECT_FALSE(GetAsyncKeyState(VK_LCONTROL) & 0x8000);
    std::string error;
    EXPECT_FALSE(kestrix::host::holdKeys("shift,meta", &error));
    EXPECT_NE(std::string::npos, error.find("meta"));
    EXPECT_TRUE(GetAsyncKeyState(VK_LSHIFT) & 0x8000) << "a refused list changes nothing";
    ASSERT_TRUE(kestrix::host::holdKeys(""));
    EXPECT_FALSE(GetAsyncKeyState(VK_LSHIFT) & 0x8000);
}

TEST(HostUser, DialogScriptReplacesTheOldOne) {
    ASSERT_TRUE(kestrix::host::setDialogScript("click 3; ok"));
    EXPECT_EQ(2, KestrixUser_PendingDialogActions());
    EXPECT_FALSE(kestrix::host::setDialogScript("jump"));
    // Unlike a refused key list, a refused script also discards the actions that were pending.
    EXPECT_EQ(0, KestrixUser_PendingDialogActions());
}

TEST(HostUser, Utf16Text) {
    EXPECT_EQ(u"caf\u00e9 \U0001F600", kestrix::host::toUtf16("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_EQ("caf\xC3\xA9 \xF0\x9F\x98\x80", kestrix::host::toUtf8(u"caf\u00e9 \U0001F600"));
    // 0xFF cannot occur in UTF-8, and 0xC3 below needs a second byte. Both give an empty string,
    // the same result as empty input.
    EXPECT_EQ(u"", kestrix::host::toUtf16("\xFF"));
    EXPECT_EQ(u"", kestrix::host::toUtf16("/tmp/caf\xC3")) << "a path cut in a character is refused, not mended";
    EXPECT_EQ(u"", kestrix::host::toUtf16(""));
}

}  // namespace
