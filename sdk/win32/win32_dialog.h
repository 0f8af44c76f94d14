/* Modal dialogs from a dialog template, their controls and messages.
 *
 * A dialog template resource (type RT_DIALOG) is a DLGTEMPLATE_KESTRIX: the fields
 * of an extended dialog template in their usual order, with its variable-length
 * parts (texts, the control list) as pointers. The dialog runs on the calling thread;
 * what the user does comes from the stand-in's user-input interface (kestrix_user.h):
 * a script, or a person at a terminal. Window handles are valid while the dialog runs. */
#pragma once

#include "sdk/win32/win32_base.h"

/* Messages. */
#define WM_CLOSE 0x0010
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define CB_GETEDITSEL 0x0140
#define CB_ADDSTRING 0x0143
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_ERR (-1)

/* Notification codes (high word of WM_COMMAND's wParam). */
#define BN_CLICKED 0
#define CBN_SELCHANGE 1

#define IDOK 1
#define IDCANCEL 2
#define IDC_STATIC (-1)

#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001

/* Window styles. */
#define WS_POPUP 0x80000000UL
#define WS_CHILD 0x40000000UL
#define WS_VISIBLE 0x10000000UL
#define WS_DISABLED 0x08000000UL
#define WS_CAPTION 0x00C00000UL
#define WS_VSCROLL 0x00200000UL
#define WS_SYSMENU 0x00080000UL
#define WS_GROUP 0x00020000UL
#define WS_TABSTOP 0x00010000UL
#define DS_SETFONT 0x40UL
#define DS_MODALFRAME 0x80UL
#define DS_FIXEDSYS 0x0008UL
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)
#define DS_CENTER 0x0800UL

/* Button styles (low four bits: the kind). */
#define BS_PUSHBUTTON 0x0UL
#define BS_DEFPUSHBUTTON 0x1UL
#define BS_CHECKBOX 0x2UL
#define BS_AUTOCHECKBOX 0x3UL
#define BS_RADIOBUTTON 0x4UL
#define BS_GROUPBOX 0x7UL
#define BS_AUTORADIOBUTTON 0x9UL
#define BS_TYPEMASK 0xFUL

/* Combo box styles. */
#define CBS_SIMPLE 0x1UL
#define CBS_DROPDOWN 0x2UL
#define CBS_DROPDOWNLIST 0x3UL

/* Static styles. */
#define SS_LEFT 0x0UL
#define SS_CENTER 0x1UL
#define SS_RIGHT 0x2UL
#define SS_CENTERIMAGE 0x200UL

/* Control classes, as the atoms of a template. */
#define DLG_CLASS_BUTTON 0x0080
#define DLG_CLASS_EDIT 0x0081
#define DLG_CLASS_STATIC 0x0082
#define DLG_CLASS_LISTBOX 0x0083
#define DLG_CLASS_SCROLLBAR 0x0084
#define DLG_CLASS_COMBOBOX 0x0085

KESTRIX_BEGIN_C

typedef INT_PTR(CALLBACK* DLGPROC)(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);

/* One control; positions and sizes in dialog units. */
typedef struct DLGITEMTEMPLATE_KESTRIX {
    DWORD helpID;
    DWORD exStyle;
    DWORD style;   /* WS_* and the class's own styles (BS_*, CBS_*, SS_*) */
    short x, y, cx, cy;
    int id;        /* IDC_STATIC for controls never addressed */
    WORD windowClass; /* DLG_CLASS_* */
    LPCWSTR title; /* may be null */
} DLGITEMTEMPLATE_KESTRIX;

#define DLGTEMPLATE_KESTRIX_SIGNATURE 0xFFFF

typedef struct DLGTEMPLATE_KESTRIX {
    WORD dlgVer;    /* 1 */
    WORD signature; /* DLGTEMPLATE_KESTRIX_SIGNATURE */
    DWORD helpID;
    DWORD exStyle;
    DWORD style;
    WORD cDlgItems; /* entries in items */
    short x, y, cx, cy;
    LPCWSTR menu;        /* null: none */
    LPCWSTR windowClass; /* null: the dialog class */
    LPCWSTR title;
    WORD pointsize;      /* with DS_SETFONT */
    WORD weight;
    BYTE italic;
    BYTE charset;
    LPCWSTR typeface;
    const DLGITEMTEMPLATE_KESTRIX* items;
} DLGTEMPLATE_KESTRIX;

/* Runs the dialog named by lpTemplateName among the resources of hInstance (null:
 * the program) until the dialog procedure calls EndDialog; returns EndDialog's
 * value, or -1 when the template cannot be found or read. */
KESTRIX_WIN32_API INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName,
                                                 HWND hWndParent, DLGPROC lpDialogFunc,
                                                 LPARAM dwInitParam);
KESTRIX_WIN32_API INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance,
                                                         const DLGTEMPLATE_KESTRIX* hDialogTemplate,
                                                         HWND hWndParent, DLGPROC lpDialogFunc,
                                                         LPARAM dwInitParam);
KESTRIX_WIN32_API BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);

KESTRIX_WIN32_API HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
KESTRIX_WIN32_API int WINAPI GetDlgCtrlID(HWND hWnd);
KESTRIX_WIN32_API BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton,
                                               int nIDCheckButton);
KESTRIX_WIN32_API BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
KESTRIX_WIN32_API UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
/* Returns non-zero when the window was disabled before. */
KESTRIX_WIN32_API BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
KESTRIX_WIN32_API BOOL WINAPI IsWindowEnabled(HWND hWnd);
KESTRIX_WIN32_API BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
KESTRIX_WIN32_API UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
KESTRIX_WIN32_API LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
KESTRIX_WIN32_API LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg,
                                                     WPARAM wParam, LPARAM lParam);

KESTRIX_END_C
