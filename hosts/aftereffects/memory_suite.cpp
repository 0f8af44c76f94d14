/*
 * Serves a plug-in's memory handle calls from HostMemory, checking arguments and handle state and
 * logging what is wrong. The C functions of the table forward to the suite last activated and
 * answer A_Err_GENERIC when there is none. The mutex guards the faults, the registered identifier
 * and the events, while the blocks and their lock counts are HostMemory's. The host's own handles
 * come from the same memory but leave no function note and no event.
 */
#include "hosts/aftereffects/memory_suite.h"

#include <cstring>

#include "sdk/aftereffects/ae_errors.h"

namespace kestrix::host::aftereffects {

namespace {

MemorySuite* gMemory = nullptr;

// Larger requests are refused rather than tried.
constexpr AEGP_MemSize kLargestHandle = AEGP_MemSize(1) << 34;

// Both handle types carry the same pointer value, so these casts are the whole translation and a
// plug-in's handle can be looked up directly.
HostMemory::Handle toHost(AEGP_MemHandle h) { return reinterpret_cast<HostMemory::Handle>(h); }
AEGP_MemHandle toPlugIn(HostMemory::Handle h) { return reinterpret_cast<AEGP_MemHandle>(h); }

extern "C" {
A_Err newMemHandle(AEGP_PluginID id, const A_char* what, AEGP_MemSize size, AEGP_MemFlag flags, AEGP_MemHandle* out) {
    return gMemory ? gMemory->newHandle(id, what, size, flags, out) : A_Err_GENERIC;
}
A_Err freeMemHandle(AEGP_MemHandle h) { return gMemory ? gMemory->freeHandle(h) : A_Err_GENERIC; }
A_Err lockMemHandle(AEGP_MemHandle h, void** p) { return gMemory ? gMemory->lock(h, p) : A_Err_GENERIC; }
A_Err unlockMemHandle(AEGP_MemHandle h) { return gMemory ? gMemory->unlock(h) : A_Err_GENERIC; }
A_Err getMemHandleSize(AEGP_MemHandle h, AEGP_MemSize* s) { return gMemory ? gMemory->size(h, s) : A_Err_GENERIC; }
}

}  // namespace

MemorySuite::MemorySuite(HostMemory& memory, CallLog& log)
    : memory_(memory), log_(log), table_{newMemHandle, freeMemHandle, lockMemHandle, unlockMemHandle, getMemHandleSize} {}

MemorySuite::~MemorySuite() {
    if (gMemory == this) gMemory = nullptr;
}

void MemorySuite::activate() { gMemory = this; }

void MemorySuite::setFaults(const MemoryFaults& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the whole set, so a refuseCall count starts afresh with the next allocation.
    faults_ = faults;
}

void MemorySuite::setRegisteredId(AEGP_PluginID id) {
    std::lock_guard<std::mutex> lock(mutex_);
    registeredId_ = id;
}

std::vector<MemoryEvent> MemorySuite::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

std::string MemorySuite::ownerName(AEGP_PluginID id) { return "plug-in " + std::to_string(id); }

AEGP_MemHandle MemorySuite::newHostHandle(const void* bytes, size_t size, const std::string& owner,
                                          const std::string& description) {
    HostMemory::Handle h = memory_.newHandle(size, owner, description);
    // With size 0 nothing is copied, so bytes may then be null; a refused allocation yields a null
    // handle.
    if (h && size) std::memcpy(*h, bytes, size);
    return toPlugIn(h);
}

bool MemorySuite::isLive(AEGP_MemHandle handle) const { return handle && memory_.isLiveHandle(toHost(handle)); }

std::optional<std::vector<uint8_t>> MemorySuite::bytesOf(AEGP_MemHandle handle) const {
    if (!handle) return std::nullopt;
    const auto info = memory_.findHandle(toHost(handle));
    // No value means the handle is not allocated; an allocated handle of size 0 gives an empty
    // vector instead.
    if (!info) return std::nullopt;
    const auto* data = static_cast<const uint8_t*>(info->data);
    return std::vector<uint8_t>(data, data + info->size);
}

int MemorySuite::locksOf(AEGP_MemHandle handle) const {
    const auto info = handle ? memory_.findHandle(toHost(handle)) : std::nullopt;
    // 0 stands for an unlocked handle and for an unknown one alike; isLive() tells them apart.
    return info ? info->locks : 0;
}

void MemorySuite::release(AEGP_MemHandle handle) {
    // A handle already freed is skipped without a problem, unlike in freeHandle(), so the host can
    // release one the plug-in may have disposed of.
    if (isLive(handle)) memory_.disposeHandle(toHost(handle));
}

A_Err MemorySuite::newHandle(AEGP_PluginID id, const A_char* what, AEGP_MemSize size, AEGP_MemFlag flags,
                             AEGP_MemHandle* out) {
    log_.note("AEGP_NewMemHandle");
    if (!out) {
        log_.problem("AEGP_NewMemHandle without a place for the handle");
        return A_Err_PARAMETER;
    }
    *out = nullptr;
    const std::string description = what ? what : "";
    if (!what) log_.problem("AEGP_NewMemHandle without a description");
    // The limit is 1 << 34, or 17179869184 bytes; a request of exactly that size is still tried.
    bool refused = size > kLargestHandle;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A wrong identifier is reported but does not refuse the request, and the block is then
        // owned under the identifier the plug-in gave.
        if (registeredId_ != 0 && id != registeredId_)
            log_.problem("AEGP_NewMemHandle (" + description + ") for plug-in " + std::to_string(id) +
                         ", registered as " + std::to_string(registeredId_));
        if (!faults_.refuseDescription.empty() && description == faults_.refuseDescription) refused = true;
        // Counts down once per call that gets this far, even one already refused: from 3 it goes
        // to 2, 1 and 0, and the third call is refused. It then stays at 0, so later calls pass.
        if (faults_.refuseCall > 0 && --faults_.refuseCall == 0) refused = true;
        events_.push_back({description, size, flags, id, refused});
    }
    // A refused request never reaches HostMemory, so it does not show in that memory's accounts.
    HostMemory::Handle h = refused ? nullptr
                                   : memory_.newHandle(static_cast<size_t>(size), ownerName(id), description,
                                                       (flags & AEGP_MemFlag_CLEAR) != 0);
    if (!h) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.back().refused = true;
        return A_Err_ALLOC;
    }
    *out = toPlugIn(h);
    return A_Err_NONE;
}

std::optional<BlockInfo> MemorySuite::find(AEGP_MemHandle handle, const char* function) const {
    std::optional<BlockInfo> info = handle ? memory_.findHandle(toHost(handle)) : std::nullopt;
    if (!info) log_.problem(std::string(function) + " of a handle that is not allocated");
    return info;
}

A_Err MemorySuite::freeHandle(AEGP_MemHandle handle) {
    log_.note("AEGP_FreeMemHandle");
    const auto info = find(handle, "AEGP_FreeMemHandle");
    if (!info) return A_Err_PARAMETER;
    // Freeing a locked handle is only reported; the block is still disposed of and the plug-in
    // gets success.
    if (info->locks > 0) log_.problem("AEGP_FreeMemHandle of a locked handle (" + info->description + ")");
    memory_.disposeHandle(toHost(handle));
    return A_Err_NONE;
}

A_Err MemorySuite::lock(AEGP_MemHandle handle, void** address) {
    log_.note("AEGP_LockMemHandle");
    if (!address) {
        log_.problem("AEGP_LockMemHandle without a place for the address");
        return A_Err_PARAMETER;
    }
    *address = nullptr;
    const auto info = find(handle, "AEGP_LockMemHandle");
    if (!info) return A_Err_PARAMETER;
    {
        // A simulated failure leaves the handle's lock count as it was and the address null, so
        // the plug-in has nothing to unlock.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!faults_.lockFailsDescription.empty() && info->description == faults_.lockFailsDescription)
            return A_Err_ALLOC;
    }
    *address = memory_.lockHandle(toHost(handle));
    return A_Err_NONE;
}

A_Err MemorySuite::unlock(AEGP_MemHandle handle) {
    log_.note("AEGP_UnlockMemHandle");
    const auto info = find(handle, "AEGP_UnlockMemHandle");
    if (!info) return A_Err_PARAMETER;
    // Refused before HostMemory is asked, so an unlock without a matching lock does not change the
    // count.
    if (info->locks == 0) {
        log_.problem("AEGP_UnlockMemHandle of a handle that is not locked (" + info->description + ")");
        return A_Err_PARAMETER;
    }
    memory_.unlockHandle(toHost(handle));
    return A_Err_NONE;
}

A_Err MemorySuite::size(AEGP_MemHandle handle, AEGP_MemSize* size) {
    log_.note("AEGP_GetMemHandleSize");
    if (!size) return A_Err_PARAMETER;
    *size = 0;
    // On an unknown handle the plug-in reads the 0 stored above, not an old value.
    const auto info = find(handle, "AEGP_GetMemHandleSize");
    if (!info) return A_Err_PARAMETER;
    *size = info->size;
    return A_Err_NONE;
}

}  // namespace kestrix::host::aftereffects
