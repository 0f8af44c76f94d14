// The "AEGP Memory Suite" of the simulated After Effects: handles of the host's
// accounted memory, owned by a plug-in identifier and described by the text the
// plug-in gives, so that what is left allocated (or locked) names its maker.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hosts/aftereffects/call_log.h"
#include "hosts/common/host_memory.h"
#include "sdk/aftereffects/aegp_memory_suite.h"

namespace kestrix::host::aftereffects {

// Refusals on top of HostMemory's own switches.
struct MemoryFaults {
    std::string refuseDescription;     // AEGP_NewMemHandle with this description is refused
    int refuseCall = 0;                // the n-th AEGP_NewMemHandle from now (1 = the next) is refused
    std::string lockFailsDescription;  // AEGP_LockMemHandle of a handle so described yields no memory
};

// One AEGP_NewMemHandle call.
struct MemoryEvent {
    std::string description;
    AEGP_MemSize size = 0;
    AEGP_MemFlag flags = 0;
    AEGP_PluginID owner = 0;
    bool refused = false;
};

class MemorySuite {
public:
    MemorySuite(HostMemory& memory, CallLog& log);
    ~MemorySuite();
    MemorySuite(const MemorySuite&) = delete;
    MemorySuite& operator=(const MemorySuite&) = delete;

    const AEGP_MemorySuite1* table() const { return &table_; }
    void activate();

    void setFaults(const MemoryFaults& faults);
    // The identifier a plug-in's handles must name (0 while none is registered).
    void setRegisteredId(AEGP_PluginID id);
    std::vector<MemoryEvent> events() const;

    // The host's own use of handles.
    static std::string ownerName(AEGP_PluginID id);  // "plug-in 42"
    AEGP_MemHandle newHostHandle(const void* bytes, size_t size, const std::string& owner,
                                 const std::string& description);
    bool isLive(AEGP_MemHandle handle) const;
    std::optional<std::vector<uint8_t>> bytesOf(AEGP_MemHandle handle) const;
    int locksOf(AEGP_MemHandle handle) const;
    void release(AEGP_MemHandle handle);  // a handle the host owns

    // Behind the table.
    A_Err newHandle(AEGP_PluginID id, const A_char* what, AEGP_MemSize size, AEGP_MemFlag flags,
                    AEGP_MemHandle* out);
    A_Err freeHandle(AEGP_MemHandle handle);
    A_Err lock(AEGP_MemHandle handle, void** address);
    A_Err unlock(AEGP_MemHandle handle);
    A_Err size(AEGP_MemHandle handle, AEGP_MemSize* size);

private:
    // The block of a handle, or nothing with a problem recorded for `function`.
    std::optional<BlockInfo> find(AEGP_MemHandle handle, const char* function) const;

    HostMemory& memory_;
    CallLog& log_;
    AEGP_MemorySuite1 table_;
    mutable std::mutex mutex_;
    MemoryFaults faults_;
    AEGP_PluginID registeredId_ = 0;
    std::vector<MemoryEvent> events_;
};

}  // namespace kestrix::host::aftereffects
