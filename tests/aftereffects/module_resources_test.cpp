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

const std::string kPlugin = KESTRIX_BINARY_DIR "/bin/Kestrix.aex";

TEST(ModuleResources, PiPLNamesAGeneralPluginAndItsEntryPoint) {
    kestrix::host::PluginLibrary plugin(kPlugin);
    const kestrix::host::ResourceData bytes = plugin.resource(kPIPLResourceType, kPIPLResourceID);
    ASSERT_TRUE(bytes);
    std::string error;
    const auto pipl = kestrix::host::readPiPL(bytes.data, bytes.size, &error);
    ASSERT_TRUE(pipl) << error;
    ASSERT_EQ(pipl->properties.size(), 5u);
    for (const auto& p : pipl->properties) EXPECT_EQ(p.vendor, PIAdobeVendorID);
    EXPECT_EQ(pipl->properties[0].key, PIKindProperty);
    EXPECT_EQ(pipl->properties[0].number(), PIAEGeneralPluginKind);
    EXPECT_EQ(pipl->find(PINameProperty)->pascalString(), "Kestrix");
    EXPECT_EQ(pipl->find(PICategoryProperty)->pascalString(), "General Plugin");
    EXPECT_EQ(pipl->find(PIVersionProperty)->number(), 0x00010000);
    EXPECT_EQ(pipl->entryPointName(), "GPMain_IO");
    EXPECT_NE(plugin.symbol("GPMain_IO"), nullptr);
}

struct Control {
    int id;
    WORD windowClass;
    DWORD kind;  // the class's own style bits
    const char16_t* text;
    short x, y, cx, cy;
    DWORD extra;  // further styles
};

TEST(ModuleResources, OutputDialogTemplateIsTheOneTheDialogExpects) {
    kestrix::host::PluginLibrary plugin(kPlugin);
    HRSRC found = FindResourceW(plugin.module(), u"OUTDIALOG", RT_DIALOG);
    ASSERT_NE(found, nullptr);
    const auto* t = static_cast<const DLGTEMPLATE_KESTRIX*>(LockResource(LoadResource(plugin.module(), found)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->signature, DLGTEMPLATE_KESTRIX_SIGNATURE);
    EXPECT_EQ(t->style, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SHELLFONT);
    EXPECT_EQ((std::vector<short>{t->x, t->y, t->cx, t->cy}), (std::vector<short>{0, 0, 155, 183}));
    EXPECT_EQ(std::u16string(t->title), u"Kestrix");
    EXPECT_EQ(std::u16string(t->typeface), u"MS Shell Dlg");
    EXPECT_EQ(t->pointsize, 8);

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
    std::memset(&expected, 0, sizeof expected);
    expected.sig = SP_FOURCC('K', 's', 't', 'x');
    std::strcpy(expected.name, "Kestrix");
    expected.flags = 0x4000404F;
    expected.max_width = expected.max_height = 0x7FFFFFFF;
    expected.num_filetypes = expected.num_extensions = 1;
    expected.create_kind.mac = {0x64707820, 0x20202020};
    std::memcpy(expected.create_ext.ext.extension, ".dpx", 4);
    expected.read_kinds[0].mac = {0x20202020, 0xFFFFFFFF};
    std::memcpy(expected.read_kinds[1].ext.extension, ".dpx", 4);
    EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0) << "every field not set is zero";
}

TEST(ModuleResources, FunctionTableFillsItsFortyFiveEntriesAndStubsAnswerAsTheHostExpects) {
    const AEIO_FunctionBlock4 t = kestrix::aftereffects::functionTable();
    using Entry = void (*)();
    const auto* entries = reinterpret_cast<const Entry*>(&t);
    for (int i = 0; i < AEIO_FunctionBlock4_ENTRIES; ++i) EXPECT_NE(entries[i], nullptr) << i;
    for (const auto r : t.reserved) EXPECT_EQ(r, nullptr);

    AEIO_BasicData basic{};
    const auto in = reinterpret_cast<AEIO_InSpecH>(0x10);
    const auto out = reinterpret_cast<AEIO_OutSpecH>(0x20);
    A_Boolean flag = 7;
    A_Time time{5, 6};
    A_LRect rect{1, 2, 3, 4};
    A_long a = 9, b = 9;
    A_char suffix[AEIO_MAX_SUFFIX_SIZE] = "x";
    A_u_longlong u1 = 9, u2 = 9;
    AEIO_LabelFlags labels = 9;
    // Entries left to the host's default handling.
    EXPECT_EQ(t.AEIO_SynchInSpec(&basic, in, &flag), AEIO_Err_USE_DFLT_CALLBACK);
    EXPECT_EQ(t.AEIO_GetActiveExtent(&basic, in, &time, &rect), AEIO_Err_USE_DFLT_CALLBACK);
    EXPECT_EQ(t.AEIO_GetDimensions(&basic, in, nullptr, &a, &b), AEIO_Err_USE_DFLT_CALLBACK);
    EXPECT_EQ(t.AEIO_GetDuration(&basic, in, &time), AEIO_Err_USE_DFLT_CALLBACK);
    EXPECT_EQ(t.AEIO_GetTime(&basic, in, &time), AEIO_Err_USE_DFLT_CALLBACK);
    EXPECT_EQ(t.AEIO_InqNextFrameTime(&basic, in, &time, 0, &flag, &time), AEIO_Err_USE_DFLT_CALLBACK);
    EXPECT_EQ(t.AEIO_SetOutputFile(&basic, out, u"x.dpx"), AEIO_Err_USE_DFLT_CALLBACK);
    EXPECT_EQ(t.AEIO_WriteLabels(&basic, out, &labels), AEIO_Err_USE_DFLT_CALLBACK);
    EXPECT_EQ(t.AEIO_GetSizes(&basic, out, &u1, &u2), AEIO_Err_USE_DFLT_CALLBACK);
    EXPECT_EQ(t.AEIO_GetOutputSuffix(&basic, out, suffix), AEIO_Err_USE_DFLT_CALLBACK);
    // Entries that do nothing and write nothing.
    EXPECT_EQ(t.AEIO_InitInSpecInteractive(&basic, in), 0);
    EXPECT_EQ(t.AEIO_GetSound(&basic, in, 0, nullptr, &time, &time, 0, 0, nullptr), 0);
    EXPECT_EQ(t.AEIO_OutputInfoChanged(&basic, out), 0);
    EXPECT_EQ(t.AEIO_StartAdding(&basic, out, 0), 0);
    EXPECT_EQ(t.AEIO_AddFrame(&basic, out, 0, 1, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(t.AEIO_EndAdding(&basic, out, 0), 0);
    EXPECT_EQ(t.AEIO_Flush(&basic, out), 0);
    EXPECT_EQ(t.AEIO_AddSoundChunk(&basic, out, &time, 0, nullptr), 0);
    EXPECT_EQ(t.AEIO_Idle(&basic, 0, nullptr), 0);
    EXPECT_EQ(t.AEIO_GetNumAuxChannels(&basic, in, &a), 0);
    EXPECT_EQ(t.AEIO_GetAuxChannelDesc(&basic, in, 0, nullptr), 0);
    EXPECT_EQ(t.AEIO_DrawAuxChannel(&basic, in, 0, nullptr, nullptr), 0);
    EXPECT_EQ(t.AEIO_FreeAuxChannel(&basic, in, nullptr), 0);
    EXPECT_EQ(t.AEIO_GetNthAuxFileSpec(&basic, in, 0, 0, nullptr), 0);
    EXPECT_EQ(t.AEIO_CloseSourceFiles(&basic, in), 0);
    EXPECT_EQ(t.AEIO_CountUserData(&basic, in, 0, 0, nullptr), 0);
    EXPECT_EQ(t.AEIO_SetUserData(&basic, out, 0, 0, nullptr), 0);
    EXPECT_EQ(t.AEIO_GetUserData(&basic, in, 0, 0, 0, nullptr), 0);
    EXPECT_EQ(t.AEIO_AddMarker(&basic, out, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ((std::vector<int>{flag, a, b, int(time.value), int(rect.left), int(labels), suffix[0]}),
              (std::vector<int>{7, 9, 9, 5, 1, 9, 'x'}));
    EXPECT_EQ(u1 + u2, 18u);
    // The one stub with an answer: no auxiliary files.
    A_long files = 5;
    EXPECT_EQ(t.AEIO_NumAuxFiles(&basic, in, &files), 0);
    EXPECT_EQ(files, 0);

    AEIO_SupportedDepthFlags depths = 0;
    EXPECT_EQ(t.AEIO_GetDepths(&basic, out, &depths), 0);
    EXPECT_EQ(depths, 0x18C0);
}

}  // namespace
