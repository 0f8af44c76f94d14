/* The user, as the stand-in sees it: keys held down and what is done in a modal
 * dialog. A simulated host or a test sets this up before calling a plug-in. Not
 * part of the Windows interface: plug-ins never call these. State is process-wide. */
#pragma once

#include "sdk/win32/win32_base.h"

KESTRIX_BEGIN_C

/* Holds (down != 0) or releases a virtual key (VK_LSHIFT, VK_RCONTROL, ...). */
KESTRIX_WIN32_API void KestrixUser_SetKey(int vKey, BOOL down);
KESTRIX_WIN32_API void KestrixUser_ReleaseAllKeys(void);

/* What the user does in the modal dialogs, in order. Each dialog takes actions
 * from the front of the script until it closes; what is left stays for the next
 * dialog. A dialog that runs out of actions is closed as with the window's close
 * box. Actions on a disabled or missing control change nothing (the transcript
 * says so). */
typedef enum KESTRIX_USER_ACTION_KIND {
    KestrixUserAction_Click = 1,      /* press a button, radio button or check box */
    KestrixUserAction_ChooseItem = 2, /* choose item `value` (from 0) of a combo box */
    KestrixUserAction_SetCheck = 3,   /* click a check/radio button unless it already is `value` */
    KestrixUserAction_Ok = 4,         /* Enter: the default button (IDOK) */
    KestrixUserAction_Cancel = 5,     /* Escape: IDCANCEL */
    KestrixUserAction_Close = 6       /* the window's close box */
} KESTRIX_USER_ACTION_KIND;

KESTRIX_WIN32_API void KestrixUser_ClearDialogScript(void);
KESTRIX_WIN32_API void KestrixUser_AddDialogAction(int kind, int controlId, int value);
/* Appends actions written as text, separated by ';' or new lines:
 *   click ID | choose ID INDEX | choose ID "item text" | check ID on|off |
 *   ok | cancel | close
 * Returns FALSE, appending nothing, when a step cannot be read. */
KESTRIX_WIN32_API BOOL KestrixUser_AddDialogScript(const char* script);
KESTRIX_WIN32_API int KestrixUser_PendingDialogActions(void);

/* Where dialog input comes from. */
typedef enum KESTRIX_DIALOG_MODE {
    KestrixDialogMode_Script = 0,  /* the script above (the default) */
    KestrixDialogMode_Terminal = 1 /* a person: numbers or arrow keys on a terminal */
} KESTRIX_DIALOG_MODE;
KESTRIX_WIN32_API void KestrixUser_SetDialogMode(int mode);
/* The terminal's descriptors (defaults 0 and 1). */
KESTRIX_WIN32_API void KestrixUser_SetTerminal(int inputFd, int outputFd);

/* The text of everything shown and done in the dialogs since the last clear: the
 * dialog as drawn after its initialisation, each action, the dialog as it was
 * when it closed, and its result. Returns the full length; copies what fits. */
KESTRIX_WIN32_API int KestrixUser_DialogTranscript(char* buffer, size_t bufferSize);
KESTRIX_WIN32_API void KestrixUser_ClearDialogTranscript(void);
KESTRIX_WIN32_API int KestrixUser_DialogsShown(void);

/* Called after the dialog procedure handled the initialisation (step 0) and after
 * each user action (step 1, 2, ...), while the dialog is open. */
typedef void (*KESTRIX_DIALOG_OBSERVER)(HWND dialog, int step, void* context);
KESTRIX_WIN32_API void KestrixUser_SetDialogObserver(KESTRIX_DIALOG_OBSERVER observer, void* context);

/* The host application's main window: the owner a host hands to plug-ins (for
 * example as the parent of their dialogs). Disabled while a dialog it owns runs. */
KESTRIX_WIN32_API HWND KestrixWindows_HostMainWindow(void);

/* The dialog drawn as text (UTF-8): caption, then its controls in reading order with
 * their state and number for the terminal. Returns the full length; copies what fits. */
KESTRIX_WIN32_API int KestrixDialog_Render(HWND dialog, char* buffer, size_t bufferSize);

KESTRIX_END_C
