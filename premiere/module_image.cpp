// The library's load notification and its resources.
#include "premiere/impt_resource.h"
#include "sdk/win32/windows.h"

namespace {

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

const KESTRIX_RESOURCE resources[] = {
    {kPrIMPTResourceType, MAKEINTRESOURCEW(kPrIMPTResourceID), kestrix::premiere::imptResource(),
     static_cast<DWORD>(sizeof(PrIMPTResource))},
};

}  // namespace

KESTRIX_DEFINE_IMAGE(DllMain, resources)
