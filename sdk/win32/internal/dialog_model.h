// The stand-in's windows: a running modal dialog and its controls.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sdk/win32/win32_dialog.h"

struct HWND__ {
    struct DialogWindow* dialog = nullptr;  // null for the host's main window
    int control = -1;  // index into the dialog's controls; -1: the dialog itself
    bool disabled = false;  // top-level windows: an owner while its modal dialog runs
};

namespace kestrix::win32 {

enum class ControlKind { PushButton, DefaultButton, RadioButton, CheckBox, GroupBox, ComboBox, Static, Other };

struct ComboItem {
    std::u16string text;
    LPARAM data = 0;
};

struct Control {
    HWND__ window;
    int id = 0;
    WORD windowClass = 0;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::u16string text;
    bool enabled = true;
    UINT check = BST_UNCHECKED;
    std::vector<ComboItem> items;
    int selection = CB_ERR;

    ControlKind kind() const;
    bool automatic() const;   // auto radio button or auto check box
    bool interactive() const; // the user can act on it
};

}  // namespace kestrix::win32

struct DialogWindow {
    HWND__ window;
    std::u16string title;
    std::u16string typeface;
    WORD pointSize = 0;
    short cx = 0, cy = 0;
    DLGPROC proc = nullptr;
    HWND owner = nullptr;
    std::vector<std::unique_ptr<kestrix::win32::Control>> controls;
    bool ended = false;
    INT_PTR result = 0;
    int terminalFocus = 0;  // the control the terminal's arrow keys are on
};

namespace kestrix::win32 {

// The dialog drawn as text, controls in reading order; `focus` (an index into
// interactive controls in that order) is marked, -1 for none.
std::string renderDialog(const DialogWindow& dialog, int focus);
// The interactive controls in reading order (the numbers the rendering shows).
std::vector<Control*> controlsInReadingOrder(const DialogWindow& dialog, bool interactiveOnly);
std::string utf8(const std::u16string& text);

}  // namespace kestrix::win32
