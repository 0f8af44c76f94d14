// The "AEGP Register Suite" and "AEGP Utility Suite" of the simulated After
// Effects: what the plug-in registers from its entry point, kept as the host
// keeps it (module description and function table copied).
#pragma once

#include <string>

#include "hosts/aftereffects/call_log.h"
#include "sdk/aftereffects/aegp_register_suite.h"
#include "sdk/aftereffects/aegp_utility_suite.h"

namespace kestrix::host::aftereffects {

// Fault switches: a registration call answers this result and registers nothing.
struct RegistrationFaults {
    A_Err registerDeathHook = 0;
    A_Err registerIO = 0;
    A_Err registerWithAEGP = 0;
};

struct Registration {
    AEGP_PluginID entryId = 0;              // passed to the entry point
    AEGP_PluginID assignedId = 0;           // what AEGP_RegisterWithAEGP hands out
    A_Err entryResult = 0;
    CallRecord entry;                       // the entry point's call: the registration calls in order

    bool registeredWithAEGP = false;
    std::string registeredName;
    AEGP_GlobalRefcon globalRefcon = nullptr;

    bool deathHookRegistered = false;
    AEGP_PluginID deathHookId = 0;
    AEGP_DeathHook deathHook = nullptr;
    AEGP_DeathRefcon deathRefcon = nullptr;

    int modulesRegistered = 0;              // AEGP_RegisterIO calls that succeeded
    AEGP_PluginID moduleId = 0;
    AEGP_IORefcon ioRefcon = nullptr;
    AEIO_ModuleInfo module{};               // copies, as registered
    AEIO_FunctionBlock4 functions{};

    unsigned poolThreadsBefore = 0;         // the global thread pool around the entry
    unsigned poolThreadsAfter = 0;

    bool hasModule() const { return modulesRegistered > 0; }
    // The identifier the plug-in names from now on.
    AEGP_PluginID pluginId() const { return registeredWithAEGP ? assignedId : entryId; }
};

class RegistrationSuites {
public:
    RegistrationSuites(CallLog& log, Registration& record, const RegistrationFaults& faults);
    ~RegistrationSuites();
    RegistrationSuites(const RegistrationSuites&) = delete;
    RegistrationSuites& operator=(const RegistrationSuites&) = delete;

    const AEGP_RegisterSuite6* registerTable() const { return &registerTable_; }
    const AEGP_UtilitySuite11* utilityTable() const { return &utilityTable_; }
    void activate();

    // Behind the tables.
    A_Err registerDeathHook(AEGP_PluginID id, AEGP_DeathHook hook, AEGP_DeathRefcon refcon);
    A_Err registerIO(AEGP_PluginID id, AEGP_IORefcon refcon, const AEIO_ModuleInfo* info,
                     const AEIO_FunctionBlock4* functions);
    A_Err registerWithAEGP(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* id);
    A_Err mainWindow(void* window);

private:
    void checkModule(const AEIO_ModuleInfo& info, const AEIO_FunctionBlock4& functions);

    CallLog& log_;
    Registration& record_;
    RegistrationFaults faults_;
    AEGP_RegisterSuite6 registerTable_;
    AEGP_UtilitySuite11 utilityTable_;
};

}  // namespace kestrix::host::aftereffects
