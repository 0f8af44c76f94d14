/*
 * Takes what a plug-in registers with the host and stores it in the Registration given to the
 * constructor. The C functions in the two tables forward to the suite last activated and fail with
 * A_Err_GENERIC when there is none. A registering method notes the call, then returns a simulated
 * fault if one is set, then checks its arguments, and only then changes the record. Doubtful but
 * usable data is logged as a problem and still accepted.
 */
#include "hosts/aftereffects/registration_suites.h"

#include <cstring>

#include "hosts/aftereffects/aeio_entries.h"
#include "hosts/aftereffects/ascii_text.h"
#include "sdk/aftereffects/ae_errors.h"
#include "sdk/win32/kestrix_user.h"

namespace kestrix::host::aftereffects {

namespace {

RegistrationSuites* gRegistration = nullptr;

extern "C" {
A_Err aegpRegisterDeathHook(AEGP_PluginID id, AEGP_DeathHook hook, AEGP_DeathRefcon refcon) {
    return gRegistration ? gRegistration->registerDeathHook(id, hook, refcon) : A_Err_GENERIC;
}
A_Err aegpRegisterIO(AEGP_PluginID id, AEGP_IORefcon refcon, const AEIO_ModuleInfo* info, const AEIO_FunctionBlock4* f) {
    return gRegistration ? gRegistration->registerIO(id, refcon, info, f) : A_Err_GENERIC;
}
A_Err aegpRegisterWithAEGP(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* id) {
    return gRegistration ? gRegistration->registerWithAEGP(refcon, name, id) : A_Err_GENERIC;
}
A_Err aegpGetMainHWND(void* window) { return gRegistration ? gRegistration->mainWindow(window) : A_Err_GENERIC; }
}

}  // namespace

RegistrationSuites::RegistrationSuites(CallLog& log, Registration& record, const RegistrationFaults& faults)
    : log_(log),
      record_(record),
      faults_(faults),
      registerTable_{aegpRegisterDeathHook, aegpRegisterIO},
      utilityTable_{aegpRegisterWithAEGP, aegpGetMainHWND} {}

RegistrationSuites::~RegistrationSuites() {
    // Leaves the pointer alone when another instance has been activated since.
    if (gRegistration == this) gRegistration = nullptr;
}

void RegistrationSuites::activate() { gRegistration = this; }

A_Err RegistrationSuites::registerDeathHook(AEGP_PluginID id, AEGP_DeathHook hook, AEGP_DeathRefcon refcon) {
    log_.note("AEGP_RegisterDeathHook");
    // The fault is itself the error code to return, with 0 for none. It comes before the record
    // changes, so a refused plug-in leaves no hook behind.
    if (faults_.registerDeathHook) return faults_.registerDeathHook;
    if (!hook) {
        log_.problem("AEGP_RegisterDeathHook without a function");
        return A_Err_PARAMETER;
    }
    if (record_.deathHookRegistered) log_.problem("a second death hook replaces the first");
    record_.deathHookRegistered = true;
    record_.deathHookId = id;
    record_.deathHook = hook;
    record_.deathRefcon = refcon;
    return A_Err_NONE;
}

// Reports without refusing: registerIO() has already stored the module and succeeds whatever is
// found here.
void RegistrationSuites::checkModule(const AEIO_ModuleInfo& info, const AEIO_FunctionBlock4& functions) {
    // The search is bounded by the array, so an unterminated name is not read past its end. The
    // ASCII test builds a string from the name and needs the terminator, so it runs only when one
    // was found.
    const void* end = std::memchr(info.name, 0, sizeof info.name);
    bool ascii = true;
    if (!end) log_.problem("the module's name is not terminated");
    else asciiOnly(info.name, &ascii);
    if (!ascii) log_.problem("the module's name is not ASCII");
    // Negative counts are ruled out first, since one could hide an excess in the other. The sum is
    // made in 64 bits so that two large counts cannot wrap round to a small one.
    if (info.num_filetypes < 0 || info.num_extensions < 0 ||
        int64_t(info.num_filetypes) + info.num_extensions > AEIO_MAX_READ_KINDS)
        log_.problem("the module declares more read kinds than the table holds");
    if (info.num_aux_extensionsS < 0 || info.num_aux_extensionsS > AEIO_MAX_AUX_EXTENSIONS)
        log_.problem("the module declares more auxiliary extensions than the table holds");
    // Slots from AEIO_FunctionBlock4_ENTRIES up to the end of the table are expected to be empty;
    // each one that is set gets its own problem.
    for (int i = AEIO_FunctionBlock4_ENTRIES; i < kAeioEntrySlots; ++i)
        if (aeioEntrySet(functions, i)) log_.problem("slot " + std::to_string(i) + " of the function table is set");
}

A_Err RegistrationSuites::registerIO(AEGP_PluginID id, AEGP_IORefcon refcon, const AEIO_ModuleInfo* info,
                                     const AEIO_FunctionBlock4* functions) {
    log_.note("AEGP_RegisterIO");
    if (faults_.registerIO) return faults_.registerIO;
    if (!info || !functions) {
        log_.problem("AEGP_RegisterIO without a module description or function table");
        return A_Err_PARAMETER;
    }
    if (record_.modulesRegistered) log_.problem("a second file module replaces the first");
    // A count rather than a flag, so the record still shows that more than one module was
    // registered, although the last one's data is what remains.
    ++record_.modulesRegistered;
    record_.moduleId = id;
    record_.ioRefcon = refcon;
    record_.module = *info;
    record_.functions = *functions;
    checkModule(record_.module, record_.functions);
    return A_Err_NONE;
}

A_Err RegistrationSuites::registerWithAEGP(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* id) {
    log_.note("AEGP_RegisterWithAEGP");
    if (faults_.registerWithAEGP) return faults_.registerWithAEGP;
    if (!id || !name) {
        log_.problem("AEGP_RegisterWithAEGP without a name or a place for the identifier");
        return A_Err_PARAMETER;
    }
    record_.registeredWithAEGP = true;
    bool ascii = true;
    record_.registeredName = asciiOnly(name, &ascii);
    if (!ascii) log_.problem("the plug-in's name is not ASCII");
    record_.globalRefcon = refcon;
    *id = record_.assignedId;
    return A_Err_NONE;
}

A_Err RegistrationSuites::mainWindow(void* window) {
    log_.note("AEGP_GetMainHWND");
    if (!window) {
        log_.problem("AEGP_GetMainHWND without a place for the window");
        return A_Err_PARAMETER;
    }
    HWND main = KestrixWindows_HostMainWindow();
    // The argument is an untyped address, so the window handle is copied there as bytes; the
    // plug-in must provide room for a whole HWND.
    std::memcpy(window, &main, sizeof main);
    return A_Err_NONE;
}

}  // namespace kestrix::host::aftereffects
