/*
 * Runs the options dialog with a small dialog procedure and checks how it answers a scripted user
 * or one typing at a terminal. The file-level state carries the options into optionsProc and the
 * result back out, while observe records what the controls show at each step. Both are shared by
 * the tests, so the fixture resets them along with the script, transcript and mode. Actions or
 * terminal input have to be set up before the dialog call, because that call returns only once the
 * dialog has ended.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "hosts/common/plugin_library.h"
#include "sdk/win32/kestrix_user.h"
#include "sdk/win32/windows.h"
#include "tests/platform/options_dialog_fixture.h"
#include "tests/support/testing.h"

namespace {

// A dialog procedure of the kind the plug-ins run: a bit depth chosen with radio
// buttons, a packing list enabled only for 10 and 12 bits, a byte-order check box.
struct Options {
    int bitDepth = 10;
    // Holds the item data of the chosen list entry, cut to one byte, rather than its position in
    // the list.
    int packing = 0;
    int bigEndian = 0;
    int lastCommand = -1;
    int closeMessages = 0;
};
Options state;

// Maps the checked button to its depth by position: id 5 is entry 2, 12 bits. Returns 0 when none
// of the four is checked.
int checkedDepth(HWND d) {
    const int depths[] = {8, 10, 12, 16};
    for (int id = 3; id <= 6; ++id)
        if (IsDlgButtonChecked(d, id) == BST_CHECKED) return depths[id - 3];
    return 0;
}

// Fills the controls from state on WM_INITDIALOG and copies them back on OK or Cancel. FALSE
// leaves a message to the default handling.
INT_PTR CALLBACK optionsProc(HWND d, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        // Depths other than 8, 12 and 16 fall through to button 4, the 10-bit one.
        const int id = state.bitDepth == 8 ? 3 : state.bitDepth == 12 ? 5 : state.bitDepth == 16 ? 6 : 4;
        CheckRadioButton(d, 3, 6, id);
        const char16_t* names[] = {u"Packed", u"Fill Method A", u"Fill Method B"};
        for (int i = 0; i < 3; ++i) {
            LRESULT index = SendDlgItemMessageW(d, 7, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i]));
            // The data is attached at the index the list returned, since a sorted list need not
            // place a string where it was added.
            SendDlgItemMessageW(d, 7, CB_SETITEMDATA, static_cast<WPARAM>(index), i);
            // A packing value outside 0 to 2 matches no entry and leaves the list without a
            // selection.
            if (i == state.packing) SendDlgItemMessageW(d, 7, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        }
        EnableWindow(GetDlgItem(d, 7), state.bitDepth == 10 || state.bitDepth == 12);
        CheckDlgButton(d, 8, state.bigEndian ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    }
    if (msg == WM_CLOSE) {
        // The message is only counted. Returning FALSE lets the default handling follow with a
        // Cancel command, and that is what ends the dialog.
        ++state.closeMessages;
        return FALSE;
    }
    if (msg != WM_COMMAND) return FALSE;
    // The low word is the control id; the notification code in the high word is ignored.
    const int id = LOWORD(wParam);
    state.lastCommand = id;
    if (id == IDOK || id == IDCANCEL) {
        // Cancel takes this path as well, so it stores the controls just as OK does. With no
        // button checked the old depth stays.
        if (int depth = checkedDepth(d)) state.bitDepth = depth;
        LRESULT sel = SendDlgItemMessageW(d, 7, CB_GETCURSEL, 0, 0);
        // Without a selection both list calls give CB_ERR, and the low byte of -1 is 255.
        state.packing = LOBYTE(SendDlgItemMessageW(d, 7, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0));
        state.bigEndian = IsDlgButtonChecked(d, 8) == BST_CHECKED ? 1 : 0;
        // Comes after the controls have been read; the id passed here becomes the return value of
        // the dialog call.
        EndDialog(d, id);
        return TRUE;
    }
    if (id >= 3 && id <= 6) {
        // The clicked button is already checked when the command arrives, so this reads the new
        // depth. Disabling the list does not touch its selection.
        const int depth = checkedDepth(d);
        EnableWindow(GetDlgItem(d, 7), depth == 10 || depth == 12);
        state.bitDepth = depth;
    }
    return FALSE;
}

// What the dialog showed at each step.
struct Snapshot {
    // Values come from the controls, not from state, so a mismatch between the two can be seen.
    int depth;
    bool comboEnabled;
    LRESULT selection;
    LRESULT selectionData;
    bool bigEndian;
};
std::vector<Snapshot> snapshots;

// Called by the dialog code at each step; it appends to snapshots and ignores the step's other
// arguments.
void observe(HWND d, int, void*) {
    LRESULT sel = SendDlgItemMessageW(d, 7, CB_GETCURSEL, 0, 0);
    snapshots.push_back({checkedDepth(d), IsWindowEnabled(GetDlgItem(d, 7)) != FALSE, sel,
                         SendDlgItemMessageW(d, 7, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0),
                         IsDlgButtonChecked(d, 8) == BST_CHECKED});
}

// Puts the process-wide dialog settings into a known condition before each test and restores them
// afterwards.
class Win32Dialog : public ::testing::Test {
protected:
    void SetUp() override {
        state = Options{};
        snapshots.clear();
        KestrixUser_ClearDialogScript();
        KestrixUser_ClearDialogTranscript();
        KestrixUser_SetDialogMode(KestrixDialogMode_Script);
        KestrixUser_SetDialogObserver(observe, nullptr);
    }
    void TearDown() override {
        // Some tests install an observer that writes to one of their local variables, so it must
        // not outlive the test.
        KestrixUser_SetDialogObserver(nullptr, nullptr);
        KestrixUser_SetDialogMode(KestrixDialogMode_Script);
        // Back to standard input and output, because the terminal tests close the descriptors they
        // set.
        KestrixUser_SetTerminal(0, 1);
        KestrixUser_ClearDialogScript();
    }
    INT_PTR run() {
        return DialogBoxIndirectParamW(nullptr, &kestrix::fixture::optionsDialog, nullptr, optionsProc, 0);
    }
    static std::string transcript() {
        // The first call asks only for the length. One more byte makes room for the terminating
        // zero, which is removed again below.
        std::string t(static_cast<size_t>(KestrixUser_DialogTranscript(nullptr, 0)) + 1, '\0');
        KestrixUser_DialogTranscript(t.data(), t.size());
        t.pop_back();
        return t;
    }
};

TEST_F(Win32Dialog, ScriptDrivesRadioButtonsListAndCheckBox) {
    state.bitDepth = 12;
    state.packing = 1;
    state.bigEndian = 1;
    ASSERT_TRUE(KestrixUser_AddDialogScript("click 6; click 5; choose 7 2; check 8 off; ok"));
    EXPECT_EQ(IDOK, run());
    // One snapshot after initialisation and one for each of the five actions.
    ASSERT_EQ(6u, snapshots.size());
    // After initialisation: 12-bit, list enabled on Fill Method A (data 1), big-endian.
    EXPECT_EQ(12, snapshots[0].depth);
    EXPECT_TRUE(snapshots[0].comboEnabled);
    EXPECT_EQ(1, snapshots[0].selection);
    EXPECT_EQ(1, snapshots[0].selectionData);
    EXPECT_TRUE(snapshots[0].bigEndian);
    // 16-bit disables the list; it keeps its selection.
    EXPECT_EQ(16, snapshots[1].depth);
    EXPECT_FALSE(snapshots[1].comboEnabled);
    EXPECT_EQ(1, snapshots[1].selection);
    // 12-bit enables it again with the earlier selection.
    EXPECT_EQ(12, snapshots[2].depth);
    EXPECT_TRUE(snapshots[2].comboEnabled);
    EXPECT_EQ(1, snapshots[2].selection);
    // The number in "choose 7 2" is a position counted from 0, so it selects Fill Method B, whose
    // data is also 2.
    EXPECT_EQ(2, snapshots[3].selectionData);
    EXPECT_FALSE(snapshots[4].bigEndian);
    EXPECT_EQ(12, state.bitDepth);
    EXPECT_EQ(2, state.packing);
    EXPECT_EQ(0, state.bigEndian);
    EXPECT_EQ(IDOK, state.lastCommand);
    EXPECT_EQ(1, KestrixUser_DialogsShown());
    EXPECT_EQ(0, KestrixUser_PendingDialogActions());
}

TEST_F(Win32Dialog, CancelAndCloseBoxEndWithCancel) {
    // A newline separates actions just as a semicolon does.
    ASSERT_TRUE(KestrixUser_AddDialogScript("click 3\ncancel"));
    EXPECT_EQ(IDCANCEL, run());
    EXPECT_EQ(IDCANCEL, state.lastCommand);
    EXPECT_EQ(8, state.bitDepth) << "both buttons read the controls";
    EXPECT_EQ(0, state.closeMessages);

    // Each part starts from fresh options; otherwise the count of close messages would carry over
    // from the part before.
    state = Options{};
    KestrixUser_AddDialogAction(KestrixUserAction_Close, 0, 0);
    EXPECT_EQ(IDCANCEL, run());
    EXPECT_EQ(1, state.closeMessages) << "the procedure sees the close first";
    EXPECT_EQ(IDCANCEL, state.lastCommand) << "then the system sends Cancel";

    state = Options{};
    EXPECT_EQ(IDCANCEL, run()) << "a script that runs out closes the window";
    EXPECT_EQ(1, state.closeMessages);
    EXPECT_NE(std::string::npos, transcript().find("nothing more to do"));
}

TEST_F(Win32Dialog, NoSelectionReadsTheListErrorValue) {
    // No list entry has this number, so the dialog opens with nothing selected.
    state.packing = 7;
    ASSERT_TRUE(KestrixUser_AddDialogScript("ok"));
    EXPECT_EQ(IDOK, run());
    EXPECT_EQ(CB_ERR, snapshots[0].selection);
    EXPECT_EQ(CB_ERR, snapshots[0].selectionData);
    EXPECT_EQ(255, state.packing);
}

TEST_F(Win32Dialog, DisabledControlsIgnoreTheUser) {
    state.bitDepth = 16;
    state.packing = 0;
    // An entry can be named by its text in quotes. Neither the disabled list nor the unknown
    // control 99 stops the script, so OK is still reached.
    ASSERT_TRUE(KestrixUser_AddDialogScript("choose 7 \"Fill Method B\"; click 99; ok"));
    EXPECT_EQ(IDOK, run());
    EXPECT_FALSE(snapshots[0].comboEnabled);
    EXPECT_EQ(0, state.packing);
    const std::string t = transcript();
    EXPECT_NE(std::string::npos, t.find("ignored, the control is disabled")) << t;
    EXPECT_NE(std::string::npos, t.find("click 99: no such control")) << t;
    EXPECT_NE(std::string::npos, t.find("(*) 16-bit")) << t;
    EXPECT_NE(std::string::npos, t.find("[Packed v] (disabled)")) << t;
    // The 1 is IDOK, the value the procedure passed to EndDialog.
    EXPECT_NE(std::string::npos, t.find("dialog closed with result 1")) << t;
}

// Accepts initialisation and ignores everything else, so neither Cancel nor a close ever reaches
// EndDialog.
INT_PTR CALLBACK stubbornProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

TEST_F(Win32Dialog, AProcedureThatNeverClosesDoesNotHang) {
    ASSERT_TRUE(KestrixUser_AddDialogScript("cancel; close"));
    // Once the script is used up the dialog is ended from outside the procedure, and -1 marks that
    // no result was given.
    EXPECT_EQ(-1, DialogBoxIndirectParamW(nullptr, &kestrix::fixture::optionsDialog, nullptr, stubbornProc, 0));
    EXPECT_NE(std::string::npos, transcript().find("ended by the stand-in"));
}

TEST_F(Win32Dialog, ScriptTextIsCheckedWhole) {
    // The first action is valid, yet nothing may be queued: one bad part rejects the whole text,
    // as the pending count of 0 below confirms.
    EXPECT_FALSE(KestrixUser_AddDialogScript("click 3; press 4"));
    EXPECT_FALSE(KestrixUser_AddDialogScript("check 8 maybe"));
    EXPECT_FALSE(KestrixUser_AddDialogScript("choose 7 \"open"));
    EXPECT_EQ(0, KestrixUser_PendingDialogActions());
    // Surplus blanks, separators and empty lines are skipped, which leaves the four actions click,
    // choose, check and ok.
    EXPECT_TRUE(KestrixUser_AddDialogScript(" click 3 ;; choose 7 1\n\ncheck 8 on;ok"));
    EXPECT_EQ(4, KestrixUser_PendingDialogActions());
}

TEST_F(Win32Dialog, TemplateFromALibrarysResources) {
    kestrix::host::PluginLibrary library(KESTRIX_FIXTURE_PLUGIN);
    ASSERT_TRUE(KestrixUser_AddDialogScript("click 4; ok"));
    EXPECT_EQ(IDOK, DialogBoxParamW(library.module(), u"OUTDIALOG", nullptr, optionsProc, 0));
    EXPECT_EQ(10, state.bitDepth);
    // A name the library does not have gives -1 and a last-error code. The count of dialogs shown
    // stays at 1, since no window came up.
    EXPECT_EQ(-1, DialogBoxParamW(library.module(), u"NODIALOG", nullptr, optionsProc, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND), GetLastError());
    EXPECT_EQ(1, KestrixUser_DialogsShown());
}

TEST_F(Win32Dialog, TheOwnerIsDisabledWhileItsDialogRuns) {
    HWND main = KestrixWindows_HostMainWindow();
    ASSERT_TRUE(IsWindowEnabled(main));
    // Starts as TRUE, so a FALSE at the end can only have been written by the observer while the
    // dialog ran.
    BOOL enabledInside = TRUE;
    // Replaces the fixture's observer. The lambda captures nothing, so it can serve as a plain
    // function pointer, and its result travels through the context pointer.
    KestrixUser_SetDialogObserver(
        [](HWND, int, void* out) { *static_cast<BOOL*>(out) = IsWindowEnabled(KestrixWindows_HostMainWindow()); },
        &enabledInside);
    ASSERT_TRUE(KestrixUser_AddDialogScript("ok"));
    EXPECT_EQ(IDOK, DialogBoxIndirectParamW(nullptr, &kestrix::fixture::optionsDialog, main, optionsProc, 0));
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(IsWindowEnabled(main));
    // The main window answers a command with 0 and has no control 1.
    EXPECT_EQ(0, SendMessageW(main, WM_COMMAND, IDOK, 0));
    EXPECT_EQ(0, GetDlgItem(main, 1));
}

TEST_F(Win32Dialog, HandlesDieWithTheDialog) {
    HWND kept = nullptr;
    // Copies the handle out, so it can be used after the dialog is gone.
    KestrixUser_SetDialogObserver([](HWND d, int, void* out) { *static_cast<HWND*>(out) = d; }, &kept);
    ASSERT_TRUE(KestrixUser_AddDialogScript("ok"));
    run();
    ASSERT_NE(nullptr, kept);
    // Calls on the old handle have to fail in their usual way: FALSE with an error code, a null
    // control, and a window that counts as not enabled.
    EXPECT_FALSE(EndDialog(kept, 1));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE), GetLastError());
    EXPECT_EQ(nullptr, GetDlgItem(kept, 7));
    EXPECT_FALSE(IsWindowEnabled(kept));
}

TEST_F(Win32Dialog, PersonAtATerminal) {
    kestrix::test::TempDir dir;
    // In reading order: 1-4 the radio buttons, 5 the list, 6 the check box, 7 OK, 8 Cancel.
    // "3": 12-bit; "5" then "3": the third list item; arrows down from the list to the
    // check box and space toggles it; "o": OK.
    const std::string keys = "3\n5\n3\n\x1b[B o";
    kestrix::test::writeFile(dir.file("in"), std::vector<uint8_t>(keys.begin(), keys.end()));
    int in = open(dir.file("in").c_str(), O_RDONLY);
    int out = open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    KestrixUser_SetDialogMode(KestrixDialogMode_Terminal);
    // The descriptors stay the test's own, and they must remain open until run returns.
    KestrixUser_SetTerminal(in, out);
    EXPECT_EQ(IDOK, run());
    close(in);
    close(out);
    EXPECT_EQ(12, state.bitDepth);
    EXPECT_EQ(2, state.packing);
    EXPECT_EQ(1, state.bigEndian);
    const auto shown = kestrix::test::readFile(dir.file("out"));
    // The output holds every screen drawn, one after the other, so the checks can find states that
    // later keys changed, such as the check box before the space.
    const std::string screen(shown.begin(), shown.end());
    EXPECT_NE(std::string::npos, screen.find(" 3. (*) 12-bit")) << screen;
    EXPECT_NE(std::string::npos, screen.find("3. ( ) Fill Method B")) << screen;
    EXPECT_NE(std::string::npos, screen.find(">6. [ ] Big Endian")) << screen;
    EXPECT_NE(std::string::npos, screen.find(" 7. [[ OK ]]")) << screen;
}

TEST_F(Win32Dialog, TerminalRefusesDisabledControls) {
    kestrix::test::TempDir dir;
    state.bitDepth = 16;
    // "5" asks for the list, which is disabled at 16 bits, "1" clicks the 8-bit button, and "c"
    // cancels. The refusal must not swallow the keys after it.
    const std::string keys = "5\n1\nc";
    kestrix::test::writeFile(dir.file("in"), std::vector<uint8_t>(keys.begin(), keys.end()));
    int in = open(dir.file("in").c_str(), O_RDONLY);
    int out = open(dir.file("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    KestrixUser_SetDialogMode(KestrixDialogMode_Terminal);
    KestrixUser_SetTerminal(in, out);
    EXPECT_EQ(IDCANCEL, run());
    close(in);
    close(out);
    EXPECT_EQ(8, state.bitDepth) << "1 clicked the 8-bit button; the list did not open";
    EXPECT_EQ(0, state.packing);
    const auto shown = kestrix::test::readFile(dir.file("out"));
    EXPECT_NE(std::string::npos, std::string(shown.begin(), shown.end()).find("(5 is disabled)"));
}

TEST_F(Win32Dialog, TerminalEndOfInputClosesTheWindow) {
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    // With its only writing end closed, the pipe reports end of input at the first read instead of
    // waiting.
    close(fds[1]);
    int out = open("/dev/null", O_WRONLY);
    KestrixUser_SetDialogMode(KestrixDialogMode_Terminal);
    KestrixUser_SetTerminal(fds[0], out);
    // Running out of input has the same result as Cancel, so the dialog cannot wait forever for a
    // key.
    EXPECT_EQ(IDCANCEL, run());
    close(fds[0]);
    close(out);
}

}  // namespace
