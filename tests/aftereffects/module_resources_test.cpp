// What Kestrix.aex carries and registers: its PiPL, the "OUTDIALOG" template,
// the module description and the function table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "aftereffects/registration.h"
#include "hosts/common/pipl_reader.h"
#include "hosts/common/plugin_library.h"
#include "sdk/aftereffects/ae_errors.h"
#include "sdk/aftereffects/ae_pipl.h"
#include "sdk/win32/windows.h"

namespace {

// KESTRIX_BINARY_DIR has to expand to a string literal, because adjacent literals are joined at
// compile time to form the path. The PiPL and dialog tests open this built binary, so it must
// exist before they run; the module description and function table tests call into the code
// directly and don't load it.
const std::string kPlugin = KESTRIX_BINARY_DIR "/bin/Kestrix.aex";

TEST(ModuleResources, PiPLNamesAGeneralPluginAndItsEntryPoint) {
    kestrix::host::PluginLibrary plugin(kPlugin);
    const kestrix::host::ResourceData bytes = plugin.resource(kPIPLResourceType, kPIPLResourceID);
    ASSERT_TRUE(bytes);
    std::string error;
    const auto pipl = kestrix::host::readPiPL(bytes.data, bytes.size, &error);
    ASSERT_TRUE(pipl) << error;
    // The count is exact, so a property added to the PiPL has to be added here too. The kind must
    // also be the first property, while the others are looked up by key and may stand in any
    // order.
    ASSERT_EQ(pipl->properties.size(), 5u);
    for (const auto& p : pipl->properties) EXPECT_EQ(p.vendor, PIAdobeVendorID);
    EXPECT_EQ(pipl->properties[0].key, PIKindProperty);
    EXPECT_EQ(pipl->properties[0].number(), PIAEGeneralPluginKind);
    EXPECT_EQ(pipl->find(PINameProperty)->pascalString(), "Kestrix");
    EXPECT_EQ(pipl->find(PICategoryProperty)->pascalString(), "General Plugin");
    EXPECT_EQ(pipl->find(PIVersionProperty)->number(), 0x00010000);
    EXPECT_EQ(pipl->entryPointName(), "GPMain_IO");
    // The entry point name in the PiPL and the exported symbol are two separate strings that must
    // agree, so the test checks both against the same literal.
    EXPECT_NE(plugin.symbol("GPMain_IO"), nullptr);
}

// One expected dialog item. The styles shared by the whole table, WS_CHILD and WS_VISIBLE, are
// left out here and added in the comparison loop.
struct Control {
    int id;
    WORD windowClass;
    DWORD kind;  // the class's own style bits
    // Null stands for an item without a title, as for the combo box, and compares equal to an
    // empty title.
    const char16_t* text;
    short x, y, cx, cy;
    DWORD extra;  // further styles
};

TEST(ModuleResources, OutputDialogTemplateIsTheOneTheDialogExpects) {
    kestrix::host::PluginLibrary plugin(kPlugin);
    HRSRC found = FindResourceW(plugin.module(), u"OUTDIALOG", RT_DIALOG);
    ASSERT_NE(found, nullptr);
    // The locked resource is memory of the loaded module, not a copy, so `plugin` has to stay in
    // scope for as long as `t` is read. Nothing has to be freed.
    const auto* t = static_cast<const DLGTEMPLATE_KESTRIX*>(LockResource(LoadResource(plugin.module(), found)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->signature, DLGTEMPLATE_KESTRIX_SIGNATURE);
    EXPECT_EQ(t->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SHELLFONT);
    EXPECT_EQ((std::vector<short>{t->x, t->y, t->cx, t->cy}), (std::vector<short>{0, 0, 155, 183}));
    EXPECT_EQ(std::u16string(t->title), u"Kestrix");
    EXPECT_EQ(std::u16string(t->typeface), u"MS Shell Dlg");
    EXPECT_EQ(t->pointsize, 8);

    // Items are compared by index, so their order matters as well as their contents: in a dialog
    // template it also sets the tab order.
    const Control expected[] = {
        {IDOK, DLG_CLASS_BUTTON, BS_DEFPUSHBUTTON, u"OK", 44, 162, 50, 14, WS_TABSTOP},
        {IDCANCEL, DLG_CLASS_BUTTON, BS_PUSHBUTTON, u"Cancel", 98, 162, 50, 14, WS_TABSTOP},
        {IDC_STATIC, DLG_CLASS_BUTTON, BS_GROUPBOX, u"Bit Depth", 30, 14, 87, 93, 0},
        {3, DLG_CLASS_BUTTON, BS_AUTORADIOBUTTON, u"8-bit", 57, 34, 31, 10, 0},
        {4, DLG_CLASS_BUTTON, BS_AUTORADIOBUTTON, u"10-bit", 57, 49, 35, 10, 0},
        {5, DLG_CLASS_BUTTON, BS_AUTORADIOBUTTON, u"12-bit", 57, 64, 35, 10, 0},
        {6, DLG_CLASS_BUTTON, BS_AUTORADIOBUTTON, u"16-bit", 57, 80, 35, 10, 0},
        {7, DLG_CLASS_COMBOBOX, CBS_DROPDOWNLIST, nullptr, 58, 117, 70, 14, WS_VSCROLL | WS_TABSTOP},
        {IDC_STATIC, DLG_CLASS_STATIC, SS_RIGHT, u"Packing:", 20, 117, 32, 12, SS_CENTERIMAGE | WS_GROUP},
        {8, DLG_CLASS_BUTTON, BS_AUTOCHECKBOX, u"Big Endian", 57, 139, 51, 10, WS_TABSTOP},
    };
    // This must be an ASSERT, since the loop below indexes the template's items by the size of the
    // expected table.
    ASSERT_EQ(t->cDlgItems, std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DLGITEMTEMPLATE_KESTRIX& item = t->items[i];
        const Control& c = expected[i];
        EXPECT_EQ(item.id, c.id) << i;
        EXPECT_EQ(item.windowClass, c.windowClass) << i;
        EXPECT_EQ(item.style, WS_CHILD | WS_VISIBLE | c.kind | c.extra) << i;
        EXPECT_EQ(item.title ? std::u16string(item.title) : u"", c.text ? c.text : u"") << i;
        EXPECT_EQ((std::vector<short>{item.x, item.y, item.cx, item.cy}),
                  (std::vector<short>{c.x, c.y, c.cx, c.cy}))
            << i;
    }
}

TEST(ModuleResources, ModuleDescriptionReadsAndWritesDotDpx) {
    const AEIO_ModuleInfo info = kestrix::aftereffects::moduleInfo();
    AEIO_ModuleInfo expected;
    // The result is compared with memcmp, which also sees padding and unused array elements, so
    // the whole struct is cleared before single fields are set.
    std::memset(&expected, 0, sizeof expected);
    expected.sig = SP_FOURCC('K', 's', 't', 'x');
    std::strcpy(expected.name, "Kestrix");
    expected.flags = 0x4000404F;
    expected.max_width = expected.max_height = 0x7FFFFFFF;
    expected.num_filetypes = expected.num_extensions = 1;
    expected.create_kind.mac = {0x64707820, 0x20202020};
    // Four bytes are the characters of ".dpx" without a terminator; whatever follows them in the
    // struct keeps its zeros from the memset.
    std::memcpy(expected.create_ext.ext.extension, ".dpx", 4);
    expected.read_kinds[0].mac = {0x20202020, 0xFFFFFFFF};
    std::memcpy(expected.read_kinds[1].ext.extension, ".dpx", 4);
    EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0) << "every field not set is zero";
}

TEST(ModuleResources, FunctionTableFillsItsFortyFiveEntries) {
    const AEIO_FunctionBlock4 t = kestrix::aftereffects::functionTable();
    using Entry = void (*)();
    // Reads the struct as a flat array of function pointers, which relies on the entries standing
    // first and without gaps. The loop's index in the failure output then tells which entry is
    // null.
    const auto* entries = reinterpret_cast<const Entry*>(&t);
    for (int i = 0; i < AEIO_FunctionBlock4_ENTRIES; ++i) EXPECT_NE(entries[i], nullptr) << i;
    for (const auto r : t.reserved) EXPECT_EQ(r, nullptr);
    AEIO_BasicData basic{};
    AEIO_SupportedDepthFlags depths = 0;
    // `depths` starts at 0, so the mask must come from the call itself, which has to succeed with
    // zeroed basic data and a null second argument.
    EXPECT_EQ(t.AEIO_GetDepths(&basic, nullptr, &depths), 0);
    EXPECT_EQ(depths, 0x18C0);
}

}  // namespace
