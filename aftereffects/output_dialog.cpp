/*
 * Runs the output options dialog on a set of file-level variables. runOutputDialog fills them from
 * the record, the dialog procedure copies them to the controls when the dialog opens and reads the
 * controls back when it closes, and the record receives them only if the last command was OK.
 */
#include "aftereffects/output_dialog.h"

#include <string>

#include "aftereffects/outdialog_resource.h"
#include "aftereffects/plugin_state.h"
#include "plugin_common/packing_names.h"
#include "sdk/win32/windows.h"

namespace kestrix::aftereffects {

namespace {

// What the dialog shows and reads back; only valid while it is open (it is
// modal, so one runs at a time, on the host's user-interface thread).
int32_t dialogBitDepth;
uint8_t dialogPacking;
uint8_t dialogBigEndian;
// Identifier from the latest WM_COMMAND. It is zeroed before the dialog opens, and since zero is
// not OK, a dialog that fails to open counts as not accepted.
uint16_t dialogLastCommand;

struct DepthButton {
    int id;
    int32_t bitDepth;
};
constexpr DepthButton kDepthButtons[] = {
    {kOutDialog8Bit, 8}, {kOutDialog10Bit, 10}, {kOutDialog12Bit, 12}, {kOutDialog16Bit, 16}};

int buttonFor(int32_t bitDepth) {
    for (const DepthButton& b : kDepthButtons)
        if (b.bitDepth == bitDepth) return b.id;
    // A depth without a button, such as the 111 of inputPlaceholders(), shows as 10-bit.
    return kOutDialog10Bit;
}

// The depth of the first checked button; false when none is checked.
bool checkedDepth(HWND dialog, int32_t& bitDepth) {
    for (const DepthButton& b : kDepthButtons) {
        if (IsDlgButtonChecked(dialog, b.id) == BST_CHECKED) {
            bitDepth = b.bitDepth;
            return true;
        }
    }
    // The argument is left as it was. Both callers ignore the result and rely on this to keep the
    // previous depth.
    return false;
}

// The same depths for which writableOutput checks the packing.
bool packedDepth(int32_t bitDepth) { return bitDepth == 10 || bitDepth == 12; }

void enablePacking(HWND dialog, bool enable) { EnableWindow(GetDlgItem(dialog, kOutDialogPacking), enable); }

LRESULT toPacking(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendDlgItemMessageW(dialog, kOutDialogPacking, message, wParam, lParam);
}

void initialise(HWND dialog) {
    CheckRadioButton(dialog, kOutDialog8Bit, kOutDialog16Bit, buttonFor(dialogBitDepth));
    for (size_t code = 0; code < plugin::kPackingCount; ++code) {
        const char* name = plugin::kPackingNames[code];
        // Each char becomes one UTF-16 unit, which is correct for ASCII names only. The combo box
        // keeps its own copy, so the string may end with this pass of the loop.
        const std::u16string text(name, name + std::char_traits<char>::length(name));
        const LRESULT index = toPacking(dialog, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        // The packing code is stored with the row, so reading it back does not depend on where the
        // row stands in the list.
        toPacking(dialog, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(code));
        if (code == dialogPacking) toPacking(dialog, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    enablePacking(dialog, packedDepth(dialogBitDepth));
    CheckDlgButton(dialog, kOutDialogBigEndian, dialogBigEndian ? BST_CHECKED : BST_UNCHECKED);
}

// OK and Cancel both read the controls; only OK's reading is kept.
void readControls(HWND dialog) {
    checkedDepth(dialog, dialogBitDepth);
    const LRESULT selection = toPacking(dialog, CB_GETCURSEL, 0, 0);
    // The list is read even while disabled: choosing 8-bit keeps the packing selected earlier, and
    // it is stored with the record on OK.
    dialogPacking = static_cast<uint8_t>(toPacking(dialog, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0));
    dialogBigEndian = IsDlgButtonChecked(dialog, kOutDialogBigEndian) == BST_CHECKED ? 1 : 0;
}

// The list follows the checked depth, or the last one when none is checked.
void depthClicked(HWND dialog) {
    checkedDepth(dialog, dialogBitDepth);
    enablePacking(dialog, packedDepth(dialogBitDepth));
}

INT_PTR CALLBACK outDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        initialise(dialog);
        // TRUE lets the system give the focus to the first control that can take it.
        return TRUE;
    case WM_COMMAND:
        // The close box arrives here too, because the default handling of WM_CLOSE sends IDCANCEL.
        dialogLastCommand = LOWORD(wParam);
        switch (dialogLastCommand) {
        case kOutDialogOk:
        case kOutDialogCancel:
            readControls(dialog);
            // The value passed here is not used by runOutputDialog, which looks at
            // dialogLastCommand instead.
            EndDialog(dialog, dialogLastCommand);
            return TRUE;
        case kOutDialog8Bit:
        case kOutDialog10Bit:
        case kOutDialog12Bit:
        case kOutDialog16Bit:
            depthClicked(dialog);
            return FALSE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

}  // namespace

A_Err runOutputDialog(HostSuites& suites, DpxOptionsRecord& record, A_Boolean* userInteracted) {
    HWND owner = nullptr;
    suites.utility().AEGP_GetMainHWND(&owner);
    dialogBitDepth = record.bitDepth;
    dialogPacking = record.packing;
    // Any non-zero byte order becomes 1, so OK writes back only 0 or 1.
    dialogBigEndian = record.bigEndian ? 1 : 0;
    dialogLastCommand = 0;

    // Returns once the dialog has ended, so the variables are final below.
    DialogBoxParamW(pluginState().moduleInstance, kOutDialogName, owner, outDialogProc, 0);

    const bool accepted = dialogLastCommand == kOutDialogOk;
    if (userInteracted) *userInteracted = accepted;
    // Cancel has changed the variables as well, so this test is all that keeps its choices out of
    // the record.
    if (accepted) {
        record.bitDepth = static_cast<uint8_t>(dialogBitDepth);
        record.packing = dialogPacking;
        record.bigEndian = dialogBigEndian;
    }
    return A_Err_NONE;
}

}  // namespace kestrix::aftereffects
