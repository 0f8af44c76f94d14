// Key state held by the user-input interface, read by GetAsyncKeyState.
#include <atomic>

#include "sdk/win32/kestrix_user.h"
#include "sdk/win32/win32_keyboard.h"

namespace {
// Indexed by virtual-key code. Entries are atomic, so one thread can change keys while another
// polls them.
std::atomic<bool> keysDown[256];

bool down(int vKey) { return vKey >= 0 && vKey < 256 && keysDown[vKey].load(); }
}  // namespace

extern "C" {

SHORT WINAPI GetAsyncKeyState(int vKey) {
    bool held;
    switch (vKey) {
    // A generic modifier is held when its own code or either side is: setting VK_LSHIFT makes
    // VK_SHIFT read as held, but not the reverse.
    case VK_SHIFT: held = down(VK_SHIFT) || down(VK_LSHIFT) || down(VK_RSHIFT); break;
    case VK_CONTROL: held = down(VK_CONTROL) || down(VK_LCONTROL) || down(VK_RCONTROL); break;
    case VK_MENU: held = down(VK_MENU) || down(VK_LMENU) || down(VK_RMENU); break;
    default: held = down(vKey); break;
    }
    // Only the top bit is reported, which makes the SHORT negative.
    return held ? static_cast<SHORT>(0x8000) : 0;
}

void KestrixUser_SetKey(int vKey, BOOL isDown) {
    if (vKey >= 0 && vKey < 256) keysDown[vKey] = isDown != 0;
}

void KestrixUser_ReleaseAllKeys(void) {
    for (auto& k : keysDown) k = false;
}

}
