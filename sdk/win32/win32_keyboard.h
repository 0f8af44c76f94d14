/* Keyboard state. The keys "held" are those the user-input interface of the
 * stand-in holds down (sdk/win32/kestrix_user.h). */
#pragma once

#include "sdk/win32/win32_base.h"

#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5

KESTRIX_BEGIN_C
/* High bit (0x8000) set while the key is held. VK_SHIFT, VK_CONTROL and VK_MENU
 * report either side. The "pressed since the last call" bit is never set. */
KESTRIX_WIN32_API SHORT WINAPI GetAsyncKeyState(int vKey);
KESTRIX_END_C
