/*
 * Describes the output options dialog as constant data: ten controls in a template of 155 by 183
 * dialog units. The dialog procedure finds the controls by the identifiers given here.
 */
#include "aftereffects/outdialog_resource.h"

namespace kestrix::aftereffects {

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// The radio buttons carry the consecutive identifiers 3 to 6, which CheckRadioButton needs as a
// range. Their automatic style moves the check mark on a click, so the dialog procedure only reads
// it. WS_GROUP on the label closes their group.
const DLGITEMTEMPLATE_KESTRIX kItems[] = {
    {0, 0, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 44, 162, 50, 14, kOutDialogOk, DLG_CLASS_BUTTON, u"OK"},
    {0, 0, kChild | WS_TABSTOP | BS_PUSHBUTTON, 98, 162, 50, 14, kOutDialogCancel, DLG_CLASS_BUTTON, u"Cancel"},
    {0, 0, kChild | BS_GROUPBOX, 30, 14, 87, 93, IDC_STATIC, DLG_CLASS_BUTTON, u"Bit Depth"},
    {0, 0, kChild | BS_AUTORADIOBUTTON, 57, 34, 31, 10, kOutDialog8Bit, DLG_CLASS_BUTTON, u"8-bit"},
    {0, 0, kChild | BS_AUTORADIOBUTTON, 57, 49, 35, 10, kOutDialog10Bit, DLG_CLASS_BUTTON, u"10-bit"},
    {0, 0, kChild | BS_AUTORADIOBUTTON, 57, 64, 35, 10, kOutDialog12Bit, DLG_CLASS_BUTTON, u"12-bit"},
    {0, 0, kChild | BS_AUTORADIOBUTTON, 57, 80, 35, 10, kOutDialog16Bit, DLG_CLASS_BUTTON, u"16-bit"},
    {0, 0, kChild | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 58, 117, 70, 14, kOutDialogPacking,
     DLG_CLASS_COMBOBOX, nullptr},
    {0, 0, kChild | SS_RIGHT | SS_CENTERIMAGE | WS_GROUP, 20, 117, 32, 12, IDC_STATIC, DLG_CLASS_STATIC,
     u"Packing:"},
    {0, 0, kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 57, 139, 51, 10, kOutDialogBigEndian, DLG_CLASS_BUTTON,
     u"Big Endian"},
};

}  // namespace

// The item count is computed from kItems, so it follows when a control is added or removed.
const DLGTEMPLATE_KESTRIX kOutDialogTemplate = {
    1, DLGTEMPLATE_KESTRIX_SIGNATURE, 0, 0,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SHELLFONT,
    sizeof kItems / sizeof kItems[0],
    0, 0, 155, 183,
    nullptr, nullptr, u"Kestrix",
    8, 400, 0, 1, u"MS Shell Dlg",
    kItems,
};

}  // namespace kestrix::aftereffects
