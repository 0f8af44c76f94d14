// A small plug-in library for the loader tests: an entry point named by its
// property list, a process-attach counter, and a few resources.
#include <string>

#include "sdk/pica/pipl.h"
#include "sdk/win32/windows.h"
#include "tests/platform/options_dialog_fixture.h"

namespace {

int attachCount = 0;
int detachCount = 0;
HINSTANCE attachedInstance = nullptr;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ++attachCount;
        attachedInstance = instance;
    } else if (reason == DLL_PROCESS_DETACH) {
        ++detachCount;
    }
    return TRUE;
}

struct FixturePiPL {
    PIPropertyList list;
    PIProperty kind;
    int32_t kindValue;
    PIProperty name;
    char nameValue[8];
    PIProperty code;
    char codeValue[12];
};

const FixturePiPL pipl = {
    {kPIPropertiesVersion, 3},
    {PIAdobeVendorID, PIKindProperty, 0, 4},
    SP_FOURCC('8', 'B', 'I', 'F'),
    {PIAdobeVendorID, PINameProperty, 0, 8},
    {7, 'F', 'i', 'x', 't', 'u', 'r', 'e'},
    {PIAdobeVendorID, PIWin64X86CodeProperty, 0, 12},
    "FixtureMain",
};

const unsigned char impt[6] = {0, 0, 'x', 't', 's', 'K'};

const KESTRIX_RESOURCE resources[] = {
    {kPIPLResourceType, MAKEINTRESOURCEW(kPIPLResourceID), &pipl, sizeof pipl},
    {u"IMPT", MAKEINTRESOURCEW(1000), impt, sizeof impt},
    {RT_RCDATA, u"Greeting", "hello", 6},
    {RT_DIALOG, u"OUTDIALOG", &kestrix::fixture::optionsDialog, sizeof kestrix::fixture::optionsDialog},
};

}  // namespace

KESTRIX_DEFINE_IMAGE(DllMain, resources)

// Reports what the library saw: attaches, detaches, and whether the instance it
// was attached with is the module the loader handed out.
extern "C" __attribute__((visibility("default"))) int FixtureMain(HINSTANCE expected, int* detaches) {
    if (detaches) *detaches = detachCount;
    // Library code with default visibility (std::string) must not leak into the exports.
    static const std::string greeting(64, 'x');
    if (greeting.size() != 64) return -2;
    return attachedInstance == expected ? attachCount : -1;
}
