// The library's load notification and its resources: the PiPL and the output
// options dialog template.
#include "aftereffects/outdialog_resource.h"
#include "aftereffects/pipl_resource.h"
#include "aftereffects/plugin_state.h"
#include "sdk/pica/pipl.h"
#include "sdk/win32/windows.h"

namespace {

// Only the process attach matters here; the stored instance is what runOutputDialog later gives
// DialogBoxParamW to find the dialog template.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) kestrix::aftereffects::pluginState().moduleInstance = instance;
    return TRUE;
}

// The PiPL is entered by number, the dialog by name. Both piplResource() calls return the same
// static vector, so the pointer and the size belong together.
const KESTRIX_RESOURCE resources[] = {
    {kPIPLResourceType, MAKEINTRESOURCEW(kPIPLResourceID), kestrix::aftereffects::piplResource().data(),
     static_cast<DWORD>(kestrix::aftereffects::piplResource().size())},
    {RT_DIALOG, kestrix::aftereffects::kOutDialogName, &kestrix::aftereffects::kOutDialogTemplate,
     sizeof kestrix::aftereffects::kOutDialogTemplate},
};

}  // namespace

KESTRIX_DEFINE_IMAGE(DllMain, resources)
