/*
 * Feeds simulated user input to the KestrixUser layer: which modifier keys are down, and whether
 * dialogs are answered from a script or at the terminal. A key list is parsed in full before the
 * key state changes, whereas the old dialog script is cleared before the new one is tried. The
 * state itself lives behind the KestrixUser calls.
 */
#include "hosts/common/user_input.h"

#include <vector>

#include "sdk/win32/kestrix_user.h"
#include "sdk/win32/win32_keyboard.h"

namespace kestrix::host {

namespace {

struct KeyName {
    const char* name;
    std::vector<int> keys;
};

const KeyName keyNames[] = {
    {"shift", {VK_LSHIFT}},  {"lshift", {VK_LSHIFT}},  {"rshift", {VK_RSHIFT}}, {"ctrl", {VK_LCONTROL}},
    {"lctrl", {VK_LCONTROL}}, {"rctrl", {VK_RCONTROL}}, {"alt", {VK_LMENU}},
};

}  // namespace

bool holdKeys(const std::string& list, std::string* error) {
    std::vector<int> held;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        const std::string name = list.substr(start, end - start);
        start = end + 1;
        // Empty names are skipped, so "shift,,ctrl" equals "shift,ctrl", and an empty list
        // succeeds and just releases the keys.
        if (name.empty()) continue;
        const KeyName* found = nullptr;
        for (const KeyName& k : keyNames)
            if (name == k.name) found = &k;
        if (!found) {
            if (error) *error = "unknown key \"" + name + "\" (shift, lshift, rshift, ctrl, lctrl, rctrl, alt)";
            return false;
        }
        held.insert(held.end(), found->keys.begin(), found->keys.end());
    }
    // Reached only once each name was recognised, so a rejected list leaves the current keys
    // alone.
    KestrixUser_ReleaseAllKeys();
    for (int k : held) KestrixUser_SetKey(k, TRUE);
    return true;
}

bool setDialogScript(const std::string& script, std::string* error) {
    KestrixUser_ClearDialogScript();
    if (!KestrixUser_AddDialogScript(script.c_str())) {
        if (error) *error = "cannot read the dialog script \"" + script + "\"";
        return false;
    }
    return true;
}

void useTerminalForDialogs(bool terminal) {
    KestrixUser_SetDialogMode(terminal ? KestrixDialogMode_Terminal : KestrixDialogMode_Script);
}

std::string dialogTranscript() {
    // The first call only measures; the extra char is room for the terminator, dropped again
    // below.
    std::string text(static_cast<size_t>(KestrixUser_DialogTranscript(nullptr, 0)) + 1, '\0');
    KestrixUser_DialogTranscript(text.data(), text.size());
    text.pop_back();
    return text;
}

}  // namespace kestrix::host
