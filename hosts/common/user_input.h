// The user of a host run: modifier keys held and what is done in dialogs, as a
// host's command line gives them.
#pragma once

#include <string>

namespace kestrix::host {

// Holds the keys of a comma-separated list ("shift,ctrl"; also lshift, rshift,
// lctrl, rctrl, alt) and releases all others. False with `error` for an unknown
// name, holding nothing.
bool holdKeys(const std::string& list, std::string* error = nullptr);

// Replaces the dialog script with `script` (the stand-in's script text). False with
// `error` when it cannot be read.
bool setDialogScript(const std::string& script, std::string* error = nullptr);
// Dialogs read from the terminal (stdin/stdout) instead of a script.
void useTerminalForDialogs(bool terminal);

// What the dialogs showed and what was done in them since the last clear.
std::string dialogTranscript();

}  // namespace kestrix::host
