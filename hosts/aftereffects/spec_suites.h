// The "AEGP IO In Suite" and "AEGP IO Out Suite" of the simulated After
// Effects, over the host's in-specs and out-specs. A spec handle the plug-in
// passes must be one the host handed to the call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hosts/aftereffects/call_log.h"
#include "hosts/aftereffects/memory_suite.h"
#include "hosts/aftereffects/specs.h"
#include "sdk/aftereffects/aegp_io_in_suite.h"
#include "sdk/aftereffects/aegp_io_out_suite.h"

namespace kestrix::host::aftereffects {

class SpecSuites {
public:
    SpecSuites(MemorySuite& memory, CallLog& log);
    ~SpecSuites();
    SpecSuites(const SpecSuites&) = delete;
    SpecSuites& operator=(const SpecSuites&) = delete;

    const AEGP_IOInSuite5* inTable() const { return &inTable_; }
    const AEGP_IOOutSuite7* outTable() const { return &outTable_; }
    void activate();
    // The owner of the path handles handed out (the plug-in that frees them).
    void setPathOwner(const std::string& owner) { pathOwner_ = owner; }

    // Specs live as long as the suites; addresses are stable.
    InSpec& newInSpec();
    OutSpec& newOutSpec();
    const std::vector<std::unique_ptr<InSpec>>& inSpecs() const { return inSpecs_; }
    const std::vector<std::unique_ptr<OutSpec>>& outSpecs() const { return outSpecs_; }
    static AEIO_InSpecH handleOf(InSpec& spec) { return reinterpret_cast<AEIO_InSpecH>(&spec); }
    static AEIO_OutSpecH handleOf(OutSpec& spec) { return reinterpret_cast<AEIO_OutSpecH>(&spec); }

    // Behind the tables: the live spec of a handle, or null with a problem.
    InSpec* find(AEIO_InSpecH handle, const char* function);
    OutSpec* find(AEIO_OutSpecH handle, const char* function);
    A_Err attach(AEGP_MemHandle& slot, void* options, void** old, const char* function);
    A_Err pathHandle(const std::string& path, AEGP_MemHandle* out, const char* function);

private:
    MemorySuite& memory_;
    CallLog& log_;
    AEGP_IOInSuite5 inTable_;
    AEGP_IOOutSuite7 outTable_;
    std::string pathOwner_ = "plug-in";
    std::vector<std::unique_ptr<InSpec>> inSpecs_;
    std::vector<std::unique_ptr<OutSpec>> outSpecs_;
};

}  // namespace kestrix::host::aftereffects
