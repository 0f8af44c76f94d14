// The user-input interface for dialogs: the script, the mode, the transcript and
// the observer.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/win32/internal/dialog_user.h"
#include "sdk/win32/kestrix_user.h"

namespace {

using kestrix::win32::UserAction;

// Keeps what the simulated user will do in dialogs, and what dialogs report back, as process-wide
// state behind one mutex. The C functions at the end queue steps, choose the mode and install an
// observer. Text scripts pass through splitWords and parseStep before they reach the queue. The
// dialog side pulls steps with nextUserAction, which pops the queue or hands over to
// terminalAction, and reports through the transcript, the counter and the observer. Steps left
// over from one dialog stay queued for the next until they are cleared.
std::mutex userMutex;
std::deque<UserAction> script;
std::string transcript;
int dialogsShown = 0;
int mode = KestrixDialogMode_Script;
int terminalIn = 0;
int terminalOut = 1;
KESTRIX_DIALOG_OBSERVER observer = nullptr;
void* observerContext = nullptr;

// Words of one step; a double-quoted word may hold spaces.
bool splitWords(const std::string& step, std::vector<std::string>& words) {
    size_t i = 0;
    while (i < step.size()) {
        // The cast matters: isspace is undefined for a negative char, which bytes of UTF-8 text
        // can be.
        if (std::isspace(static_cast<unsigned char>(step[i]))) {
            ++i;
            continue;
        }
        std::string word;
        if (step[i] == '"') {
            size_t close = step.find('"', i + 1);
            // An unclosed quote makes the step invalid, and with it the whole text given to
            // KestrixUser_AddDialogScript.
            if (close == std::string::npos) return false;
            word = step.substr(i + 1, close - i - 1);
            i = close + 1;
            // The mark lets parseStep tell "3", an item's text, from 3, a number. It also keeps an
            // empty quoted word from being an empty string.
            words.push_back("\"" + word);  // marks a quoted word
            continue;
        }
        while (i < step.size() && !std::isspace(static_cast<unsigned char>(step[i]))) word += step[i++];
        words.push_back(word);
    }
    return true;
}

// Accepts a signed decimal that fills the whole word, such as -1, and refuses 12x. The output is
// written only on success.
bool number(const std::string& word, int& out) {
    if (word.empty() || word[0] == '"') return false;
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 10);
    if (*end || v < -2147483647L || v > 2147483647L) return false;
    out = static_cast<int>(v);
    return true;
}

// Expects at least one word, which the caller ensures by skipping blank steps. On failure the
// action may be partly filled: "check 5 maybe" has already stored 5 as the control, so the caller
// must drop it.
bool parseStep(const std::vector<std::string>& w, UserAction& a) {
    const std::string& verb = w[0];
    if (verb == "ok" && w.size() == 1) {
        a.kind = KestrixUserAction_Ok;
    } else if (verb == "cancel" && w.size() == 1) {
        a.kind = KestrixUserAction_Cancel;
    } else if (verb == "close" && w.size() == 1) {
        a.kind = KestrixUserAction_Close;
    } else if (verb == "click" && w.size() == 2 && number(w[1], a.controlId)) {
        a.kind = KestrixUserAction_Click;
    } else if (verb == "choose" && w.size() == 3 && number(w[1], a.controlId)) {
        a.kind = KestrixUserAction_ChooseItem;
        if (w[2][0] == '"') {
            a.itemText = w[2].substr(1);
            // An item cannot be chosen by empty text, so choose 5 "" is refused.
            if (a.itemText.empty()) return false;
        } else if (!number(w[2], a.value)) {
            return false;
        }
    } else if (verb == "check" && w.size() == 3 && number(w[1], a.controlId) && (w[2] == "on" || w[2] == "off")) {
        a.kind = KestrixUserAction_SetCheck;
        a.value = w[2] == "on";
    } else {
        return false;
    }
    return true;
}

}  // namespace

namespace kestrix::win32 {

// Returns false in script mode once the queue is empty, without waiting for more steps. In
// terminal mode the result is that of terminalAction.
bool nextUserAction(DialogWindow& dialog, UserAction& action) {
    int currentMode, in, out;
    {
        // The settings are copied so that the lock is free before terminalAction runs. Holding it
        // there would block every other function using this state, and a call back into one of
        // them would deadlock.
        std::lock_guard<std::mutex> lock(userMutex);
        currentMode = mode;
        in = terminalIn;
        out = terminalOut;
        if (currentMode == KestrixDialogMode_Script) {
            if (script.empty()) return false;
            action = script.front();
            script.pop_front();
            return true;
        }
    }
    return terminalAction(dialog, action, in, out);
}

void appendTranscript(const std::string& text) {
    std::lock_guard<std::mutex> lock(userMutex);
    transcript += text;
}

void countDialogShown() {
    std::lock_guard<std::mutex> lock(userMutex);
    ++dialogsShown;
}

void notifyObserver(HWND dialog, int step) {
    KESTRIX_DIALOG_OBSERVER fn;
    void* context;
    {
        // Function and context are copied together so they always match, and the call is made
        // unlocked so that an observer may queue actions itself. A call already under way can
        // therefore still use the old context after the observer is replaced.
        std::lock_guard<std::mutex> lock(userMutex);
        fn = observer;
        context = observerContext;
    }
    if (fn) fn(dialog, step, context);
}

}  // namespace kestrix::win32

extern "C" {

void KestrixUser_ClearDialogScript(void) {
    std::lock_guard<std::mutex> lock(userMutex);
    script.clear();
}

// Has no parameter for item text, so choosing an item by its text needs
// KestrixUser_AddDialogScript.
void KestrixUser_AddDialogAction(int kind, int controlId, int value) {
    std::lock_guard<std::mutex> lock(userMutex);
    UserAction a;
    a.kind = kind;
    a.controlId = controlId;
    a.value = value;
    script.push_back(a);
}

// Adds all steps or none: they collect in a local list, and one bad step returns FALSE with the
// queue unchanged. Blank text succeeds and adds nothing.
BOOL KestrixUser_AddDialogScript(const char* text) {
    if (!text) return FALSE;
    std::vector<UserAction> steps;
    std::string step;
    const std::string all(text);
    size_t start = 0;
    while (start <= all.size()) {
        // The cut comes before quotes are looked at, so a quoted text can hold neither a semicolon
        // nor a newline. For "ok;cancel" the cuts fall at 2 and 9, and start becomes 10, which
        // ends the loop.
        size_t end = all.find_first_of(";\n", start);
        if (end == std::string::npos) end = all.size();
        step = all.substr(start, end - start);
        start = end + 1;
        std::vector<std::string> words;
        if (!splitWords(step, words)) return FALSE;
        if (words.empty()) continue;
        UserAction a;
        if (!parseStep(words, a)) return FALSE;
        steps.push_back(a);
    }
    // One lock for the whole batch keeps steps from other threads out of its middle.
    std::lock_guard<std::mutex> lock(userMutex);
    for (const UserAction& a : steps) script.push_back(a);
    return TRUE;
}

int KestrixUser_PendingDialogActions(void) {
    std::lock_guard<std::mutex> lock(userMutex);
    return static_cast<int>(script.size());
}

void KestrixUser_SetDialogMode(int newMode) {
    std::lock_guard<std::mutex> lock(userMutex);
    // Any value other than the terminal mode selects the script.
    mode = newMode == KestrixDialogMode_Terminal ? KestrixDialogMode_Terminal : KestrixDialogMode_Script;
}

void KestrixUser_SetTerminal(int inputFd, int outputFd) {
    std::lock_guard<std::mutex> lock(userMutex);
    terminalIn = inputFd;
    terminalOut = outputFd;
}

// Returns the full length without the terminator, even when the copy is cut. With 100 characters
// and a buffer of 10, it copies 9, terminates them and returns 100; a null buffer just asks for
// the length.
int KestrixUser_DialogTranscript(char* buffer, size_t bufferSize) {
    std::lock_guard<std::mutex> lock(userMutex);
    if (buffer && bufferSize) {
        const size_t n = std::min(transcript.size(), bufferSize - 1);
        std::memcpy(buffer, transcript.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(transcript.size());
}

void KestrixUser_ClearDialogTranscript(void) {
    std::lock_guard<std::mutex> lock(userMutex);
    transcript.clear();
    // The count restarts with the transcript, so both cover the same dialogs.
    dialogsShown = 0;
}

int KestrixUser_DialogsShown(void) {
    std::lock_guard<std::mutex> lock(userMutex);
    return dialogsShown;
}

void KestrixUser_SetDialogObserver(KESTRIX_DIALOG_OBSERVER fn, void* context) {
    std::lock_guard<std::mutex> lock(userMutex);
    observer = fn;
    observerContext = context;
}

}
