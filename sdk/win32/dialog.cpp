// Modal dialogs: building the windows from a template, the dialog procedure's
// messages, and the control messages.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "sdk/win32/internal/dialog_model.h"
#include "sdk/win32/internal/dialog_user.h"
#include "sdk/win32/internal/common.h"
#include "sdk/win32/kestrix_user.h"
#include "sdk/win32/win32_errors.h"
#include "sdk/win32/win32_image.h"
#include "sdk/win32/win32_resources.h"

namespace {

using kestrix::win32::ComboItem;
using kestrix::win32::Control;
using kestrix::win32::ControlKind;
using kestrix::win32::fail;
using kestrix::win32::UserAction;

// Runs modal dialogs without drawing anything: a scripted sequence of user actions takes the place
// of mouse and keyboard. The two DialogBox functions end in runDialog, which builds the controls
// from a template, registers their handles, sends WM_INITDIALOG and then performs one action after
// another until the procedure calls EndDialog. Actions change control state and reach the
// procedure as WM_COMMAND or WM_CLOSE; the procedure answers through the exported functions, which
// look handles up in the shared set of live windows. Handles are therefore valid only while their
// dialog runs, apart from the host's main window.
std::mutex windowsMutex;
HWND__ hostMainWindow;
// Guarded by windowsMutex. The main window is entered at start-up and stays; runDialog adds a
// dialog and its controls and takes them out again at the end.
std::set<const HWND__*> liveWindows = {&hostMainWindow};

// The window behind a handle, or null (last error set) when it is not live.
HWND__* window(HWND h) {
    // The lock covers the look-up alone. The mutex is not recursive, so holding it while a dialog
    // procedure runs would deadlock on the procedure's first GetDlgItem.
    std::lock_guard<std::mutex> lock(windowsMutex);
    if (!h || !liveWindows.count(h)) return fail(ERROR_INVALID_WINDOW_HANDLE, static_cast<HWND__*>(nullptr));
    return h;
}

// A control's handle gives the dialog that contains it, so callers that need the dialog's own
// handle must compare it, as EndDialog does.
DialogWindow* dialogOf(HWND h) {
    HWND__* w = window(h);
    return w ? w->dialog : nullptr;
}

// A negative control index marks a window that is not a control; otherwise the index is the
// position in the dialog's control list, which is the template order.
Control* controlOf(HWND h) {
    HWND__* w = window(h);
    if (!w || !w->dialog || w->control < 0) return nullptr;
    return w->dialog->controls[static_cast<size_t>(w->control)].get();
}

// The first control with the id wins when ids repeat. A null dialog passes through without
// touching the last error, which keeps the invalid-handle error that window may have set.
Control* item(DialogWindow* d, int id) {
    if (!d) return nullptr;
    for (auto& c : d->controls)
        if (c->id == id) return c.get();
    return fail(ERROR_CONTROL_ID_NOT_FOUND, static_cast<Control*>(nullptr));
}

// A resource ordinal is a small integer in a pointer's clothing; reading it as a string would
// dereference a bad address, so it becomes empty text, as null does.
std::u16string text16(LPCWSTR s) { return s && !IS_INTRESOURCE(s) ? std::u16string(s) : std::u16string(); }

// A dialog without a procedure behaves as if every message were left unhandled.
INT_PTR callProc(DialogWindow& d, UINT msg, WPARAM wParam, LPARAM lParam) {
    return d.proc ? d.proc(&d.window, msg, wParam, lParam) : FALSE;
}

// The id goes in the low word and the notification code in the high word: id 1001 with code 1
// gives 0x000103E9.
void command(DialogWindow& d, int id, WORD code, HWND control) {
    callProc(d, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code), reinterpret_cast<LPARAM>(control));
}

// The controls of a radio group: between the nearest WS_GROUP at or before the
// control and the next WS_GROUP after it.
void checkInGroup(DialogWindow& d, Control& clicked) {
    // Example: controls 0 to 2 are radio buttons, and 0 and 3 carry WS_GROUP. A click on 2 walks
    // first back to 0 and stops end at 3, so 0 and 1 are cleared and 3 is untouched. Without any
    // WS_GROUP the group is the whole dialog.
    size_t index = static_cast<size_t>(clicked.window.control);
    size_t first = index;
    while (first > 0 && !(d.controls[first]->style & WS_GROUP)) --first;
    size_t end = index + 1;
    while (end < d.controls.size() && !(d.controls[end]->style & WS_GROUP)) ++end;
    for (size_t i = first; i < end; ++i) {
        Control& c = *d.controls[i];
        if (c.kind() == ControlKind::RadioButton && c.automatic()) c.check = &c == &clicked ? BST_CHECKED : BST_UNCHECKED;
    }
}

// What a mouse click on the control does.
void click(DialogWindow& d, Control& c) {
    // An automatic button changes its state before the command goes out, so the procedure already
    // reads the new state. For other buttons the procedure has to set the check itself.
    switch (c.kind()) {
    case ControlKind::RadioButton:
        if (c.automatic()) checkInGroup(d, c);
        command(d, c.id, BN_CLICKED, &c.window);
        break;
    case ControlKind::CheckBox:
        if (c.automatic()) c.check = c.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        command(d, c.id, BN_CLICKED, &c.window);
        break;
    case ControlKind::PushButton:
    case ControlKind::DefaultButton: command(d, c.id, BN_CLICKED, &c.window); break;
    default: break;
    }
}

std::string describe(const Control& c) {
    std::string name = kestrix::win32::utf8(c.text);
    return std::to_string(c.id) + (name.empty() ? "" : " (" + name + ")");
}

void perform(DialogWindow& d, const UserAction& a) {
    using kestrix::win32::appendTranscript;
    // Finds the control an action aims at, or notes in the transcript why the action has no effect
    // and returns null. A disabled control gets no message, as with a real click.
    auto target = [&](const char* verb) -> Control* {
        Control* c = nullptr;
        for (auto& each : d.controls)
            if (each->id == a.controlId) c = each.get();
        if (!c) {
            appendTranscript(std::string("  ") + verb + " " + std::to_string(a.controlId) + ": no such control\n");
            return nullptr;
        }
        if (!c->enabled) {
            appendTranscript(std::string("  ") + verb + " " + describe(*c) + ": ignored, the control is disabled\n");
            return nullptr;
        }
        return c;
    };
    // The command is sent even when the dialog has no button with this id, with a null control
    // handle; only a disabled button suppresses it.
    auto key = [&](int id, const char* name) {
        Control* button = nullptr;
        for (auto& each : d.controls)
            if (each->id == id) button = each.get();
        appendTranscript(std::string("  ") + name + "\n");
        if (button && !button->enabled) {
            appendTranscript("  ignored, the button is disabled\n");
            return;
        }
        command(d, id, BN_CLICKED, button ? &button->window : nullptr);
    };
    switch (a.kind) {
    case KestrixUserAction_Click:
        if (Control* c = target("click")) {
            appendTranscript("  click " + describe(*c) + "\n");
            click(d, *c);
        }
        break;
    case KestrixUserAction_ChooseItem:
        if (Control* c = target("choose")) {
            if (c->kind() != ControlKind::ComboBox) {
                appendTranscript("  choose " + describe(*c) + ": not a list\n");
                break;
            }
            // Item text takes precedence over the numeric index. Text that matches nothing leaves
            // -1, which the range check below rejects; among equal texts the last one is chosen.
            int index = a.value;
            if (!a.itemText.empty()) {
                index = -1;
                for (size_t i = 0; i < c->items.size(); ++i)
                    if (kestrix::win32::utf8(c->items[i].text) == a.itemText) index = static_cast<int>(i);
            }
            if (index < 0 || static_cast<size_t>(index) >= c->items.size()) {
                appendTranscript("  choose " + describe(*c) + ": no item " +
                                 (a.itemText.empty() ? std::to_string(a.value) : "\"" + a.itemText + "\"") + "\n");
                break;
            }
            // The selection is stored before the notification so that CB_GETCURSEL inside the
            // handler returns the new item.
            c->selection = index;
            appendTranscript("  choose " + describe(*c) + " item " + std::to_string(index) + " (" +
                             kestrix::win32::utf8(c->items[static_cast<size_t>(index)].text) + ")\n");
            command(d, c->id, CBN_SELCHANGE, &c->window);
        }
        break;
    case KestrixUserAction_SetCheck:
        if (Control* c = target("check")) {
            const UINT wanted = a.value ? BST_CHECKED : BST_UNCHECKED;
            appendTranscript("  check " + describe(*c) + (a.value ? " on" : " off") + "\n");
            // A click is made only if it can bring about the wanted state. Nothing is sent when
            // the state already matches, and a radio button cannot be switched off by clicking it.
            if (c->check != wanted && (wanted == BST_CHECKED || c->kind() == ControlKind::CheckBox)) click(d, *c);
        }
        break;
    case KestrixUserAction_Ok: key(IDOK, "ok"); break;
    case KestrixUserAction_Cancel: key(IDCANCEL, "cancel"); break;
    case KestrixUserAction_Close:
        appendTranscript("  close\n");
        // A zero result means the procedure did not handle WM_CLOSE, and the close then turns into
        // a cancel command. A nonzero result leaves the decision with the procedure.
        if (!callProc(d, WM_CLOSE, 0, 0)) {
            Control* cancel = nullptr;
            for (auto& each : d.controls)
                if (each->id == IDCANCEL) cancel = each.get();
            command(d, IDCANCEL, BN_CLICKED, cancel ? &cancel->window : nullptr);
        }
        break;
    default: appendTranscript("  unknown action\n"); break;
    }
}

// A null item array is accepted only together with an item count of zero.
bool validTemplate(const DLGTEMPLATE_KESTRIX* t) {
    return t && t->dlgVer == 1 && t->signature == DLGTEMPLATE_KESTRIX_SIGNATURE && (t->cDlgItems == 0 || t->items);
}

// Returns the value given to EndDialog, or -1 when the template is rejected or the dialog will not
// close. The dialog lives on this stack frame, so nested dialogs simply nest their calls.
INT_PTR runDialog(const DLGTEMPLATE_KESTRIX* t, HWND parent, DLGPROC proc, LPARAM init) {
    if (!validTemplate(t)) return fail(ERROR_INVALID_DATA, static_cast<INT_PTR>(-1));
    DialogWindow d;
    d.window.dialog = &d;
    d.title = text16(t->title);
    d.typeface = text16(t->typeface);
    d.pointSize = t->pointsize;
    d.cx = t->cx;
    d.cy = t->cy;
    d.proc = proc;
    d.owner = parent;
    for (WORD i = 0; i < t->cDlgItems; ++i) {
        const DLGITEMTEMPLATE_KESTRIX& it = t->items[i];
        // Each control is allocated separately because its embedded window serves as its handle:
        // growth of the vector moves the pointers, not the controls.
        auto c = std::make_unique<Control>();
        c->window.dialog = &d;
        c->window.control = static_cast<int>(i);
        c->id = it.id;
        c->windowClass = it.windowClass;
        c->style = it.style;
        c->x = it.x;
        c->y = it.y;
        c->cx = it.cx;
        c->cy = it.cy;
        c->text = text16(it.title);
        c->enabled = !(it.style & WS_DISABLED);
        d.controls.push_back(std::move(c));
    }
    {
        // Registration must precede WM_INITDIALOG, since the procedure usually looks up and fills
        // its controls there.
        std::lock_guard<std::mutex> lock(windowsMutex);
        liveWindows.insert(&d.window);
        for (auto& c : d.controls) liveWindows.insert(&c->window);
    }
    kestrix::win32::countDialogShown();
    // The owner takes no input while its modal dialog runs.
    HWND__* owner = parent ? window(parent) : nullptr;
    // The earlier state is kept so that an owner that was already disabled stays so afterwards. An
    // owner handle that names a control is left alone.
    const bool ownerWasDisabled = owner && owner->control < 0 ? owner->disabled : true;
    if (owner && owner->control < 0) owner->disabled = true;
    HWND focus = nullptr;
    // The first tab stop in template order is offered as the initial focus; the procedure's answer
    // to WM_INITDIALOG is not used.
    for (auto& c : d.controls)
        if (!focus && (c->style & WS_TABSTOP)) focus = &c->window;
    callProc(d, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), init);
    kestrix::win32::appendTranscript("dialog opened\n" + kestrix::win32::renderDialog(d, -1));
    kestrix::win32::notifyObserver(&d.window, 0);
    int step = 1;
    // EndDialog only sets a flag, so the action in progress finishes first. If the procedure ends
    // the dialog during WM_INITDIALOG, no action is fetched at all.
    while (!d.ended) {
        UserAction a;
        const bool more = kestrix::win32::nextUserAction(d, a);
        if (!more) {
            // Running out of actions becomes one last close, which keeps the loop from waiting
            // forever.
            kestrix::win32::appendTranscript("  (the user has nothing more to do)\n");
            a = UserAction{};
            a.kind = KestrixUserAction_Close;
        }
        perform(d, a);
        kestrix::win32::notifyObserver(&d.window, step++);
        if (!more && !d.ended) {
            // The procedure refused to close: nothing more can happen.
            kestrix::win32::appendTranscript("  the dialog did not close; ended by the stand-in\n");
            d.ended = true;
            d.result = -1;
        }
    }
    kestrix::win32::appendTranscript("dialog closed with result " + std::to_string(d.result) + "\n" +
                                    kestrix::win32::renderDialog(d, -1));
    {
        std::lock_guard<std::mutex> lock(windowsMutex);
        liveWindows.erase(&d.window);
        for (auto& c : d.controls) liveWindows.erase(&c->window);
        if (owner && owner->control < 0 && liveWindows.count(owner)) owner->disabled = ownerWasDisabled;
    }
    // Clears errors left by look-ups during the dialog, so a caller that sees -1 can tell a result
    // passed to EndDialog from a failure to open.
    kestrix::win32::setLastErrorInternal(ERROR_SUCCESS);
    return d.result;
}

LRESULT comboMessage(Control& c, UINT msg, WPARAM wParam, LPARAM lParam) {
    const size_t count = c.items.size();
    // WPARAM is unsigned, so an index of -1 becomes a huge number and fails this test. That is how
    // CB_SETCURSEL with -1 clears the selection and returns CB_ERR.
    const bool valid = wParam < count;
    switch (msg) {
    case CB_ADDSTRING:
        c.items.push_back(ComboItem{text16(reinterpret_cast<LPCWSTR>(lParam)), 0});
        // The count was taken before the insertion, so it equals the new item's index: the first
        // string added returns 0.
        return static_cast<LRESULT>(count);
    case CB_GETCOUNT: return static_cast<LRESULT>(count);
    case CB_GETCURSEL: return c.selection;
    case CB_SETCURSEL:
        if (!valid) {
            c.selection = CB_ERR;
            return CB_ERR;
        }
        c.selection = static_cast<int>(wParam);
        return c.selection;
    case CB_GETITEMDATA: return valid ? c.items[wParam].data : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid) return CB_ERR;
        c.items[wParam].data = lParam;
        return TRUE;
    case CB_GETLBTEXTLEN: return valid ? static_cast<LRESULT>(c.items[wParam].text.size()) : CB_ERR;
    case CB_GETLBTEXT:
        if (!valid || !lParam) return CB_ERR;
        // Copies the terminator too, but the returned length leaves it out. The caller's buffer
        // must hold CB_GETLBTEXTLEN plus one characters.
        std::memcpy(reinterpret_cast<char16_t*>(lParam), c.items[wParam].text.c_str(),
                    (c.items[wParam].text.size() + 1) * sizeof(char16_t));
        return static_cast<LRESULT>(c.items[wParam].text.size());
    case CB_RESETCONTENT:
        c.items.clear();
        c.selection = CB_ERR;
        return TRUE;
    default: return 0;
    }
}

LRESULT buttonMessage(Control& c, UINT msg, WPARAM wParam) {
    switch (msg) {
    case BM_GETCHECK: return c.check;
    // Sets this button alone: no neighbour in the group is cleared and no command is sent. Any
    // value other than BST_CHECKED counts as unchecked.
    case BM_SETCHECK:
        if (c.kind() == ControlKind::RadioButton || c.kind() == ControlKind::CheckBox)
            c.check = wParam == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED;
        return 0;
    case BM_CLICK:
        // Goes the same way as a user's click, so the dialog procedure is called again before this
        // message returns.
        if (c.enabled) click(*c.window.dialog, c);
        return 0;
    default: return 0;
    }
}

}  // namespace

extern "C" {

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE, const DLGTEMPLATE_KESTRIX* hDialogTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
    return runDialog(hDialogTemplate, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
    const KESTRIX_RESOURCE* r = kestrix::win32::findResource(hInstance, lpTemplateName, RT_DIALOG);
    if (!r) return -1;
    // The size is checked before the cast, so that the template header is not read past the end of
    // a short resource.
    if (!r->data || r->size < sizeof(DLGTEMPLATE_KESTRIX)) return fail(ERROR_INVALID_DATA, static_cast<INT_PTR>(-1));
    return runDialog(static_cast<const DLGTEMPLATE_KESTRIX*>(r->data), hWndParent, lpDialogFunc, dwInitParam);
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
    DialogWindow* d = dialogOf(hDlg);
    // A control's handle also resolves to a dialog, but only the dialog's own handle may end it.
    if (!d || hDlg != &d->window) return fail(ERROR_INVALID_WINDOW_HANDLE, FALSE);
    d->ended = true;
    d->result = nResult;
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
    Control* c = item(dialogOf(hDlg), nIDDlgItem);
    return c ? &c->window : nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
    Control* c = controlOf(hWnd);
    return c ? c->id : 0;
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    DialogWindow* d = dialogOf(hDlg);
    if (!d) return FALSE;
    // The range is inclusive and goes by id, not by WS_GROUP. With 100 to 103 and 102 to check,
    // 100, 101 and 103 are cleared; an id outside the range clears them all.
    for (auto& c : d->controls) {
        if (c->id < nIDFirstButton || c->id > nIDLastButton) continue;
        if (c->kind() != ControlKind::RadioButton) continue;
        c->check = c->id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED;
    }
    return TRUE;
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck) {
    Control* c = item(dialogOf(hDlg), nIDButton);
    if (!c) return FALSE;
    buttonMessage(*c, BM_SETCHECK, uCheck);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton) {
    Control* c = item(dialogOf(hDlg), nIDButton);
    return c ? c->check : BST_UNCHECKED;
}

// Returns whether the window was disabled before, not whether the call worked; FALSE also comes
// back for a dead handle.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
    HWND__* w = window(hWnd);
    if (!w) return FALSE;
    if (Control* c = controlOf(hWnd)) {
        const bool wasDisabled = !c->enabled;
        c->enabled = bEnable != FALSE;
        return wasDisabled ? TRUE : FALSE;
    }
    const bool wasDisabled = w->disabled;
    w->disabled = bEnable == FALSE;
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
    HWND__* w = window(hWnd);
    if (!w) return FALSE;
    if (Control* c = controlOf(hWnd)) return c->enabled ? TRUE : FALSE;
    return w->disabled ? FALSE : TRUE;
}

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
    Control* c = item(dialogOf(hDlg), nIDDlgItem);
    if (!c) return FALSE;
    c->text = text16(lpString);
    return TRUE;
}

UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
    Control* c = item(dialogOf(hDlg), nIDDlgItem);
    if (!c || !lpString || cchMax <= 0) return 0;
    // One place is kept for the terminator: with cchMax 4, a seven-character text is cut to three
    // characters and 3 is returned.
    const size_t n = std::min(c->text.size(), static_cast<size_t>(cchMax - 1));
    std::memcpy(lpString, c->text.data(), n * sizeof(char16_t));
    lpString[n] = 0;
    return static_cast<UINT>(n);
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND__* w = window(hWnd);
    if (!w) return 0;
    if (!w->dialog) return 0;
    // Messages to a dialog go straight to its procedure; those to a control are answered here from
    // its stored state. The main window has no dialog and answers 0.
    if (w->control < 0) return callProc(*w->dialog, Msg, wParam, lParam);
    Control& c = *w->dialog->controls[static_cast<size_t>(w->control)];
    if (c.kind() == ControlKind::ComboBox) return comboMessage(c, Msg, wParam, lParam);
    if (c.windowClass == DLG_CLASS_BUTTON) return buttonMessage(c, Msg, wParam);
    return 0;
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND control = GetDlgItem(hDlg, nIDDlgItem);
    return control ? SendMessageW(control, Msg, wParam, lParam) : 0;
}

HWND KestrixWindows_HostMainWindow(void) { return &hostMainWindow; }

int KestrixDialog_Render(HWND dialog, char* buffer, size_t bufferSize) {
    DialogWindow* d = dialogOf(dialog);
    const std::string text = d ? kestrix::win32::renderDialog(*d, -1) : std::string();
    if (buffer && bufferSize) {
        const size_t n = std::min(text.size(), bufferSize - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    // The full length is returned even if the buffer was too small or null, so a caller can ask
    // for the size first and then allocate one byte more.
    return static_cast<int>(text.size());
}

}
