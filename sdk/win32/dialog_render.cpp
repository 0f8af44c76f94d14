// Drawing a dialog as text, for the transcript and for a person at a terminal.
#include <algorithm>
#include <string>

#include "sdk/win32/internal/dialog_model.h"
#include "sdk/win32/internal/common.h"

namespace kestrix::win32 {

// The window class decides first, and the style counts only for buttons. Manual and automatic
// radio buttons and check boxes share one kind; automatic() tells them apart. A class or button
// type not listed becomes Other, which interactive() rejects.
ControlKind Control::kind() const {
    switch (windowClass) {
    case DLG_CLASS_BUTTON:
        // The mask drops the unrelated style bits, so a check box that also has a tab-stop bit
        // still matches its case.
        switch (style & BS_TYPEMASK) {
        case BS_PUSHBUTTON: return ControlKind::PushButton;
        case BS_DEFPUSHBUTTON: return ControlKind::DefaultButton;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return ControlKind::RadioButton;
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX: return ControlKind::CheckBox;
        case BS_GROUPBOX: return ControlKind::GroupBox;
        default: return ControlKind::Other;
        }
    case DLG_CLASS_COMBOBOX: return ControlKind::ComboBox;
    case DLG_CLASS_STATIC: return ControlKind::Static;
    default: return ControlKind::Other;
    }
}

// The class is tested too, because the same low style bits have other meanings for static and
// combo box controls.
bool Control::automatic() const {
    DWORD type = style & BS_TYPEMASK;
    return windowClass == DLG_CLASS_BUTTON && (type == BS_AUTORADIOBUTTON || type == BS_AUTOCHECKBOX);
}

bool Control::interactive() const {
    switch (kind()) {
    case ControlKind::PushButton:
    case ControlKind::DefaultButton:
    case ControlKind::RadioButton:
    case ControlKind::CheckBox:
    case ControlKind::ComboBox: return true;
    default: return false;
    }
}

std::string utf8(const std::u16string& text) {
    std::string out;
    if (!utf16ToUtf8(text.c_str(), text.size(), out)) {
        // A failed conversion may leave partial output, so the text is rebuilt from scratch. Each
        // UTF-16 unit outside ASCII becomes one '?', so a surrogate pair gives two.
        out.clear();
        for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}

std::vector<std::vector<Control*>> controlRows(const DialogWindow& dialog) {
    // Controls whose tops lie within a few dialog units of a row's first one
    // read as one line, left to right.
    std::vector<Control*> byTop;
    for (const auto& c : dialog.controls) byTop.push_back(c.get());
    // The stable sort keeps controls with equal tops in the order of dialog.controls.
    std::stable_sort(byTop.begin(), byTop.end(), [](const Control* a, const Control* b) { return a->y < b->y; });
    std::vector<std::vector<Control*>> rows;
    int rowTop = 0;
    for (Control* c : byTop) {
        // The distance is measured from the row's first control, not the previous one, so a
        // slanted run can't grow without limit: tops 10, 14 and 16 give the rows {10, 14} and
        // {16}, since 16 - 10 is over 4.
        if (rows.empty() || c->y - rowTop > 4) {
            rows.emplace_back();
            rowTop = c->y;
        }
        rows.back().push_back(c);
    }
    for (auto& row : rows)
        std::stable_sort(row.begin(), row.end(), [](const Control* a, const Control* b) { return a->x < b->x; });
    return rows;
}

// With interactiveOnly this is the numbering that both renderDialog and terminalAction use, so a
// typed number finds the control drawn with it. Disabled controls stay in the list.
std::vector<Control*> controlsInReadingOrder(const DialogWindow& dialog, bool interactiveOnly) {
    std::vector<Control*> out;
    for (const auto& row : controlRows(dialog))
        for (Control* c : row)
            if (!interactiveOnly || c->interactive()) out.push_back(c);
    return out;
}

namespace {

std::string labelOf(const Control& c) {
    const std::string text = utf8(c.text);
    switch (c.kind()) {
    case ControlKind::PushButton: return "[ " + text + " ]";
    case ControlKind::DefaultButton: return "[[ " + text + " ]]";
    case ControlKind::RadioButton: return std::string(c.check == BST_CHECKED ? "(*) " : "( ) ") + text;
    case ControlKind::CheckBox: return std::string(c.check == BST_CHECKED ? "[x] " : "[ ] ") + text;
    case ControlKind::GroupBox: return "-- " + text + " --";
    case ControlKind::ComboBox: {
        // A selection that is negative or past the last item shows as "(none)".
        std::string shown = c.selection >= 0 && static_cast<size_t>(c.selection) < c.items.size()
                                ? utf8(c.items[static_cast<size_t>(c.selection)].text)
                                : std::string("(none)");
        return "[" + shown + " v]";
    }
    default: return text;
    }
}

}  // namespace

std::string renderDialog(const DialogWindow& dialog, int focus) {
    // The underline is as long as the title in UTF-8 bytes, and at least 8.
    std::string out = utf8(dialog.title) + "\n" + std::string(std::max<size_t>(utf8(dialog.title).size(), 8), '=') + "\n";
    const std::vector<Control*> numbered = controlsInReadingOrder(dialog, true);
    for (const auto& row : controlRows(dialog)) {
        std::string line;
        for (const Control* c : row) {
            std::string item;
            // Both lists point at the same Control objects, so comparing pointers is enough.
            // Labels and group boxes aren't found and get no number.
            auto it = std::find(numbered.begin(), numbered.end(), c);
            if (it != numbered.end()) {
                const int n = static_cast<int>(it - numbered.begin());
                item += (n == focus ? ">" : " ") + std::to_string(n + 1) + ". ";
            }
            item += labelOf(*c);
            if (!c->enabled) item += " (disabled)";
            // Three dialog units make one text column: x = 60 starts at column 20. If the line
            // already reaches that far, two spaces separate the items instead.
            const size_t column = static_cast<size_t>(std::max<int>(c->x, 0)) / 3;
            if (line.size() < column) line.append(column - line.size(), ' ');
            else if (!line.empty()) line += "  ";
            line += item;
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace kestrix::win32
