// Between the dialogs and the user-input interface.
#pragma once

#include <string>

#include "sdk/win32/internal/dialog_model.h"

namespace kestrix::win32 {

struct UserAction {
    int kind = 0;  // KESTRIX_USER_ACTION_KIND
    int controlId = 0;
    int value = 0;
    std::string itemText;  // ChooseItem by text when not empty
};

// The next thing the user does in this dialog; false when the user has nothing
// more to do (the script ran out, the terminal closed).
bool nextUserAction(DialogWindow& dialog, UserAction& action);
// The same from a person at the terminal.
bool terminalAction(DialogWindow& dialog, UserAction& action, int inputFd, int outputFd);

void appendTranscript(const std::string& text);
void countDialogShown();
void notifyObserver(HWND dialog, int step);

}  // namespace kestrix::win32
