// A person at a terminal as the user of a dialog: the dialog is drawn as text;
// a number (or the arrow keys and Enter) acts on a control.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "sdk/win32/internal/dialog_user.h"
#include "sdk/win32/kestrix_user.h"

namespace {

using kestrix::win32::Control;
using kestrix::win32::ControlKind;
using kestrix::win32::UserAction;

enum class Key { Char, Up, Down, Enter, Escape, Backspace, End };

struct KeyPress {
    // End is the default, so next() can return an untouched KeyPress when the input is over.
    Key key = Key::End;
    char c = 0;
};

// Keys one at a time and without echo while a terminal is the input.
class RawInput {
public:
    // raw_ is true only if the input is a terminal and its settings could be saved. Otherwise, as
    // with piped input, nothing is changed here or restored later.
    explicit RawInput(int fd) : fd_(fd), raw_(isatty(fd) && tcgetattr(fd, &saved_) == 0) {
        if (!raw_) return;
        termios t = saved_;
        // Without ICANON, bytes arrive before a newline is typed. Signal keys such as Ctrl-C keep
        // working because ISIG is left alone.
        t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        // A read blocks until one byte is there, with no timeout; timed waits go through poll in
        // byte().
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(fd_, TCSANOW, &t);
    }
    ~RawInput() {
        if (raw_) tcsetattr(fd_, TCSANOW, &saved_);
    }
    // A copy's destructor would restore the terminal while the other object was still reading
    // keys.
    RawInput(const RawInput&) = delete;
    RawInput& operator=(const RawInput&) = delete;

    bool raw() const { return raw_; }

    // -1 at the end of input, or when `waitMs` >= 0 passes without a byte.
    int byte(int waitMs) {
        if (waitMs >= 0) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, waitMs) <= 0) return -1;
        }
        // Unsigned, so that bytes from 128 up come back as positive values and can't be mistaken
        // for -1.
        unsigned char c;
        ssize_t n;
        do {
            n = ::read(fd_, &c, 1);
        } while (n < 0 && errno == EINTR);
        return n == 1 ? c : -1;
    }

    KeyPress next() {
        KeyPress k;
        int c = byte(-1);
        if (c < 0) return k;
        if (c == '\n' || c == '\r') {
            k.key = Key::Enter;
        } else if (c == 127 || c == 8) {
            k.key = Key::Backspace;
        } else if (c == '\t') {
            k.key = Key::Down;
        } else if (c == 27) {
            // Arrow keys arrive as Esc, then '[' or 'O', then a letter. The 50 ms waits tell them
            // from a lone Esc, which would otherwise block until the next key. Left counts as Up
            // and right as Down.
            k.key = Key::Escape;
            int b = byte(50);
            if (b == '[' || b == 'O') {
                int f = byte(50);
                if (f == 'A' || f == 'D') k.key = Key::Up;
                else if (f == 'B' || f == 'C') k.key = Key::Down;
            }
        } else {
            k.key = Key::Char;
            k.c = static_cast<char>(c);
        }
        return k;
    }

private:
    int fd_;
    // Must stay declared before raw_: members are initialised in this order, and raw_'s
    // initialiser fills saved_ through tcgetattr.
    termios saved_{};
    bool raw_;
};

// Repeats partial writes until all the text is out. On an error other than an interruption the
// rest is dropped without a report.
void say(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// Ok, Cancel and Close come only from a choose() with dialogKeys, Back only from one without.
enum class Choice { Picked, Back, Ok, Cancel, Close, End };

// Reads a number or arrow moves over `count` entries, starting on `focus`.
// `draw(focus)` shows the entries.
template <typename Draw>
Choice choose(RawInput& in, int out, int count, int& focus, Draw draw, bool dialogKeys) {
    std::string digits;
    draw(focus, digits);
    for (;;) {
        KeyPress k = in.next();
        switch (k.key) {
        case Key::End: return Choice::End;
        case Key::Up:
            // Adding count first keeps the remainder from going negative: with 3 entries, 0 goes
            // to (0 + 3 - 1) % 3 = 2. An empty list is skipped, as % 0 is undefined.
            if (count) focus = (focus + count - 1) % count;
            // A move discards a half-typed number, so Enter then takes the entry just moved to.
            digits.clear();
            draw(focus, digits);
            break;
        case Key::Down:
            if (count) focus = (focus + 1) % count;
            digits.clear();
            draw(focus, digits);
            break;
        case Key::Escape: return dialogKeys ? Choice::Cancel : Choice::Back;
        case Key::Backspace:
            if (!digits.empty()) digits.pop_back();
            draw(focus, digits);
            break;
        case Key::Enter: {
            // Enter alone takes the focused entry; with no entries it does nothing.
            if (digits.empty()) {
                if (count) return Choice::Picked;
                break;
            }
            // Can't throw: digits is not empty here and holds at most six decimal digits, so the
            // largest value is 999999.
            int n = std::stoi(digits);
            digits.clear();
            if (n >= 1 && n <= count) {
                focus = n - 1;
                return Choice::Picked;
            }
            say(out, "no entry " + std::to_string(n) + "\n");
            draw(focus, digits);
            break;
        }
        case Key::Char:
            if (k.c >= '0' && k.c <= '9' && digits.size() < 6) {
                digits += k.c;
                // Raw mode turned the terminal's echo off, so the digit is shown here; piped input
                // isn't echoed.
                if (in.raw()) say(out, std::string(1, k.c));
            } else if (k.c == ' ' && count) {
                return Choice::Picked;
            } else if (dialogKeys && (k.c == 'o' || k.c == 'O')) {
                return Choice::Ok;
            } else if (dialogKeys && (k.c == 'c' || k.c == 'C')) {
                return Choice::Cancel;
            } else if (k.c == 'q' || k.c == 'Q') {
                return dialogKeys ? Choice::Close : Choice::Back;
            }
            break;
        default: break;
        }
    }
}

}  // namespace

namespace kestrix::win32 {

// Returns true with action filled in, or false when the input ends. The terminal is in raw mode
// only for the length of this call.
bool terminalAction(DialogWindow& d, UserAction& action, int inputFd, int outputFd) {
    RawInput in(inputFd);
    const bool redraw = isatty(outputFd) != 0;
    std::string notice;
    for (;;) {
        std::vector<Control*> controls = controlsInReadingOrder(d, true);
        const int count = static_cast<int>(controls.size());
        // The focus lives in the dialog and outlasts this call, so it can exceed a list that has
        // since become shorter.
        if (d.terminalFocus >= count) d.terminalFocus = 0;
        auto drawDialog = [&](int focus, const std::string& digits) {
            // On a terminal the escape codes move the cursor home and clear the screen; other
            // output just gets a new line, so earlier drawings remain readable.
            say(outputFd, std::string(redraw ? "\x1b[H\x1b[2J" : "\n") + renderDialog(d, focus) + notice +
                              "\nnumber or arrows and Enter: act on a control; o: OK; c or Esc: Cancel; q: close\n> " +
                              digits);
            // Shown once: the next key that redraws the dialog removes it.
            notice.clear();
        };
        const Choice c = choose(in, outputFd, count, d.terminalFocus, drawDialog, true);
        // Cleared on every pass, so the control id of a disabled pick or an abandoned list doesn't
        // leak into a later OK or Cancel.
        action = UserAction{};
        switch (c) {
        case Choice::End: return false;
        case Choice::Ok: action.kind = KestrixUserAction_Ok; return true;
        case Choice::Cancel: action.kind = KestrixUserAction_Cancel; return true;
        case Choice::Close: action.kind = KestrixUserAction_Close; return true;
        case Choice::Back: continue;
        case Choice::Picked: break;
        }
        // Picked is returned only when there is at least one entry, so the list isn't empty here.
        Control& picked = *controls[static_cast<size_t>(d.terminalFocus)];
        action.controlId = picked.id;
        if (!picked.enabled) {
            notice = "\n(" + std::to_string(d.terminalFocus + 1) + " is disabled)\n";
            continue;
        }
        if (picked.kind() != ControlKind::ComboBox) {
            action.kind = KestrixUserAction_Click;
            return true;
        }
        const int items = static_cast<int>(picked.items.size());
        // The arrows move this local value, so backing out leaves the combo box's selection as it
        // was.
        int itemFocus = picked.selection >= 0 ? picked.selection : 0;
        auto drawList = [&](int focus, const std::string& digits) {
            std::string text = "\n" + utf8(picked.text.empty() ? u"list" : picked.text) + ":\n";
            for (int i = 0; i < items; ++i) {
                // ">" marks where the arrows stand, "(*)" the item selected now.
                text += (i == focus ? ">" : " ") + std::to_string(i + 1) + ". " +
                        (i == picked.selection ? "(*) " : "( ) ") + utf8(picked.items[static_cast<size_t>(i)].text) +
                        "\n";
            }
            say(outputFd, text + "number or arrows and Enter: choose; Esc or q: back\n> " + digits);
        };
        // Without dialogKeys, o and c do nothing and Esc or q only leads back to the dialog.
        const Choice item = choose(in, outputFd, items, itemFocus, drawList, false);
        if (item == Choice::End) return false;
        if (item != Choice::Picked) continue;
        action.kind = KestrixUserAction_ChooseItem;
        // A zero-based index: typing 3 gives 2.
        action.value = itemFocus;
        return true;
    }
}

}  // namespace kestrix::win32
