// The output options dialog as a user drives it in the simulated After
// Effects: what it shows, what OK keeps, what Cancel and the close box leave,
// and the output depth it asks of the host.
#include <gtest/gtest.h>

#include "sdk/aftereffects/ae_errors.h"
#include "sdk/win32/kestrix_user.h"
#include "sdk/win32/windows.h"
#include "tests/aftereffects/plugin_support.h"

namespace {

using namespace kestrix::test::aeplugin;

// The dialog after its initialisation and after each action.
struct Seen {
    int depthButton = 0;   // the checked radio button, 0: none
    bool packingEnabled = false;
    long packingSelection = -1;
    long packingData = -1;  // item data of the selection
    bool bigEndian = false;
    std::vector<std::u16string> items;
};

// Adds one snapshot a call to the vector registered in SetUp, so seen[0] is the dialog on opening
// and seen[n] the dialog after the script's nth action.
void observe(HWND dialog, int, void* context) {
    Seen s;
    // Buttons 3, 4, 5 and 6 stand for 8, 10, 12 and 16 bits; if more than one were checked, the
    // lowest id would be kept.
    for (int id = 3; id <= 6; ++id)
        if (IsDlgButtonChecked(dialog, id) == BST_CHECKED && !s.depthButton) s.depthButton = id;
    s.packingEnabled = IsWindowEnabled(GetDlgItem(dialog, 7)) != 0;
    s.packingSelection = long(SendDlgItemMessageW(dialog, 7, CB_GETCURSEL, 0, 0));
    s.packingData = long(SendDlgItemMessageW(dialog, 7, CB_GETITEMDATA, WPARAM(s.packingSelection), 0));
    s.bigEndian = IsDlgButtonChecked(dialog, 8) == BST_CHECKED;
    const long count = long(SendDlgItemMessageW(dialog, 7, CB_GETCOUNT, 0, 0));
    for (long i = 0; i < count; ++i) {
        char16_t text[64] = {};
        SendDlgItemMessageW(dialog, 7, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
        s.items.emplace_back(text);
    }
    static_cast<std::vector<Seen>*>(context)->push_back(s);
}

class Dialog : public PluginTest {
protected:
    void SetUp() override {
        load();
        KestrixUser_SetDialogObserver(observe, &seen);
    }
    void TearDown() override {
        // The observer holds a pointer into this fixture, so it is detached before the fixture
        // goes away.
        KestrixUser_SetDialogObserver(nullptr, nullptr);
        PluginTest::TearDown();
    }

    struct Outcome {
        A_Err result;
        std::optional<bool> interacted;
        std::vector<uint8_t> record;
        A_short depth;
    };

    // The dialog run on an output whose record is `record` and depth `depth`.
    Outcome run(const std::vector<uint8_t>& record, const std::string& script, A_short depth = AEIO_Depth_24) {
        // Snapshots of an earlier run in the same test would otherwise shift the indexes the tests
        // use.
        seen.clear();
        ae::OutSpec& out = host->newOutSpec("/tmp/never-written.dpx");
        out.depth = depth;
        host->attachOptions(out, record);
        EXPECT_EQ(host->initOutputSpec(out), 0);
        Outcome o;
        o.result = host->userOptionsDialog(out, script, o.interacted);
        // Read before the options are disposed below; an output left without options gives an
        // empty record, which equals no 64-byte one.
        o.record = host->optionsOf(out).value_or(std::vector<uint8_t>{});
        o.depth = out.depth;
        host->disposeOutputOptions(out);
        EXPECT_TRUE(host->problems().empty()) << joined(host->problems());
        return o;
    }

    std::vector<Seen> seen;
};

TEST_F(Dialog, OpensOnTheRecordsChoices) {
    struct Case {
        std::vector<uint8_t> record;
        int button;
        bool enabled;
        long selection;
        bool bigEndian;
    } const cases[] = {
        {optionsRecord(10, 0, 0), 4, true, 0, false},  {optionsRecord(12, 2, 1), 5, true, 2, true},
        {optionsRecord(8, 1, 0), 3, false, 1, false},  {optionsRecord(16, 2, 9), 6, false, 2, true},
        {optionsRecord(111, 3, 0), 4, false, -1, false},  // an unknown depth shows 10-bit, the list as the depth says
        {optionsRecord(10, 7, 0), 4, true, -1, false},
    };
    for (const Case& c : cases) {
        // Byte 1 of a record is the bit depth; bytes 2 and 3 are the packing and the byte order.
        SCOPED_TRACE(int(c.record[1]));
        run(c.record, "cancel");
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].depthButton, c.button);
        // The list is enabled for 10 and 12 bits, yet at 8 and 16 bits it still shows the stored
        // packing: record (8, 1, 0) gives a disabled list with entry 1 selected.
        EXPECT_EQ(seen[0].packingEnabled, c.enabled);
        EXPECT_EQ(seen[0].packingSelection, c.selection);
        // A stored byte order of 9 shows as checked too, so the box takes a value other than 1 as
        // big-endian.
        EXPECT_EQ(seen[0].bigEndian, c.bigEndian);
        EXPECT_EQ(seen[0].items, (std::vector<std::u16string>{u"Packed", u"Fill Method A", u"Fill Method B"}));
        if (c.selection >= 0) {
            EXPECT_EQ(seen[0].packingData, c.selection);
        }
    }
}

TEST_F(Dialog, SixteenBitsDisablesThePackingListAndTwelveBringsItBack) {
    const Outcome o = run(optionsRecord(10, 1, 0), "click 6; choose 7 2; click 5; ok");
    // One snapshot for the opening and one for each of the four actions, with OK counted: seen[1]
    // follows the click on 6, seen[2] the refused choice, seen[3] the click on 5.
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_FALSE(seen[1].packingEnabled);
    EXPECT_EQ(seen[2].packingSelection, 1) << "a disabled list takes no choice";
    EXPECT_TRUE(seen[3].packingEnabled);
    EXPECT_EQ(seen[3].packingSelection, 1) << "the earlier choice";
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.interacted, true);
    EXPECT_EQ(o.record, optionsRecord(12, 1, 0));
}

TEST_F(Dialog, OkKeepsEveryChoice) {
    const Outcome o = run(optionsRecord(8, 0, 0), "click 4; choose 7 2; check 8 on; ok", AEIO_Depth_32);
    EXPECT_EQ(o.interacted, true);
    EXPECT_EQ(o.record, optionsRecord(10, 2, 1));
    EXPECT_EQ(o.depth, AEIO_Depth_64);
    // Eight bits keep the packing the list still holds.
    const Outcome eight = run(optionsRecord(12, 2, 1), "click 3; check 8 off; ok", AEIO_Depth_48);
    EXPECT_EQ(eight.record, optionsRecord(8, 2, 0));
    EXPECT_EQ(eight.depth, AEIO_Depth_48) << "8 bits never lower the host's depth";
}

// Cancel, Escape and the close box read the controls but keep none of it.
TEST_F(Dialog, CancelAndTheCloseBoxLeaveTheRecordByteForByte) {
    std::vector<uint8_t> record = optionsRecord(12, 2, 1);
    // Bytes 4 to 63 get their own index as value, so a record rebuilt from the controls, or
    // cleared past the settings, would not compare equal.
    for (size_t i = 4; i < 64; ++i) record[i] = uint8_t(i);
    // Id 2 is Win32's IDCANCEL, so the last script cancels by clicking the button's id. The empty
    // script takes no action, and the dialog must still end as not interacted.
    for (const char* script : {"click 3; choose 7 0; check 8 off; cancel", "click 6; close", "", "click 4; click 2"}) {
        SCOPED_TRACE(script);
        const Outcome o = run(record, script, AEIO_Depth_32);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.interacted, false);
        EXPECT_EQ(o.record, record);
        EXPECT_EQ(o.depth, AEIO_Depth_64) << "the stored 12 bits still need a 16-bit render";
    }
}

TEST_F(Dialog, APackingWithoutANameOpensWithNothingChosenAndOkStoresNoChoice) {
    const Outcome o = run(optionsRecord(10, 7, 0), "ok");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].packingSelection, -1);
    EXPECT_EQ(o.interacted, true);
    // 255 is -1 cut to a byte: the empty selection is stored as such and not replaced by a default
    // packing.
    EXPECT_EQ(o.record, optionsRecord(10, 255, 0));
    // Such a record writes no frames (the export refuses it) until a packing is chosen.
    const Outcome chosen = run(o.record, "choose 7 1; ok");
    EXPECT_EQ(chosen.record, optionsRecord(10, 1, 0));
}

TEST_F(Dialog, DepthsAbove8BitsAskForA16BitRender) {
    struct Case {
        uint8_t stored;
        const char* script;
        // The stored depth after the dialog decides: above 8 bits, 24 becomes 48, 32 becomes 64
        // and grey 8 becomes grey 16, while 48 and 128 stay. A cancelled click on 6 leaves 8 bits
        // stored and so the host's 32 alone.
        A_short before, after;
    } const cases[] = {
        {10, "click 5; ok", AEIO_Depth_24, AEIO_Depth_48},
        {10, "click 5; ok", AEIO_Depth_32, AEIO_Depth_64},
        {10, "click 5; ok", AEIO_Depth_GRAY_8, AEIO_Depth_GRAY_16},
        {10, "click 5; ok", AEIO_Depth_48, AEIO_Depth_48},
        {10, "click 5; ok", AEIO_Depth_128, AEIO_Depth_128},
        {10, "click 3; ok", AEIO_Depth_24, AEIO_Depth_24},
        {16, "cancel", AEIO_Depth_24, AEIO_Depth_48},
        {8, "click 6; cancel", AEIO_Depth_32, AEIO_Depth_32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " at " + std::to_string(c.before));
        const Outcome o = run(optionsRecord(c.stored, 0, 0), c.script, c.before);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.depth, c.after);
    }
}

TEST_F(Dialog, AnOutputWithoutOptionsShowsNoDialog) {
    ae::OutSpec& out = host->newOutSpec();
    std::optional<bool> interacted;
    EXPECT_EQ(host->userOptionsDialog(out, "ok", interacted), 0);
    EXPECT_EQ(KestrixUser_DialogsShown(), 0);
    // This checks that the optional is empty, so an answer of false would fail here: the dialog
    // entry must give no answer at all.
    EXPECT_FALSE(interacted);
    // No options were attached, so there are none to dispose; the flag is set by hand instead.
    out.disposed = true;
}

}  // namespace
