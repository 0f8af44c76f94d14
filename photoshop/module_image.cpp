// The library's load notification and its resources.
#include "photoshop/host_utilities.h"
#include "photoshop/pipl_resource.h"
#include "sdk/pica/pipl.h"
#include "sdk/win32/windows.h"

namespace {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) kestrix::hostUtilityState().moduleInstance = instance;
    return TRUE;
}

// The table holds a bare pointer into the vector; it stays valid because both calls return the
// same static vector, which nothing changes afterwards.
const KESTRIX_RESOURCE resources[] = {
    {kPIPLResourceType, MAKEINTRESOURCEW(kPIPLResourceID), kestrix::piplResource().data(),
     static_cast<DWORD>(kestrix::piplResource().size())},
};

}  // namespace

KESTRIX_DEFINE_IMAGE(DllMain, resources)
