/*
 * Serves the handle, buffer and property procedures that a plug-in calls through plain C function
 * pointers. The extern "C" functions forward to the suites object chosen by activate(), whose proc
 * methods check the arguments, note misuse in problems_ and take memory from the shared
 * HostMemory. The constructor fills the procedure tables but does not make the object current, so
 * activate() has to run before a plug-in uses them. Until then the procedures answer with null,
 * zero or an error code, or do nothing.
 */
#include "hosts/photoshop/photoshop_suites.h"

#include <algorithm>
#include <limits>

#include "sdk/photoshop/pi_result_codes.h"

namespace kestrix::host::photoshop {

namespace {

// The procedures carry no context, so this is how they find their object. The last activate()
// wins, and it is not owned.
PhotoshopSuites* gActive = nullptr;

// Buffers are offered up to this many bytes in all.
constexpr size_t kBufferSpace = size_t(1) << 31;

// Both types name the same handle, so these casts change the type only; they neither check nor
// allocate.
HostMemory::Handle toMemory(Handle h) { return reinterpret_cast<HostMemory::Handle>(h); }
Handle toPlugIn(HostMemory::Handle h) { return reinterpret_cast<Handle>(h); }

extern "C" {
Handle newProc(int32_t size) { return gActive ? gActive->procNew(size) : nullptr; }
void disposeProc(Handle h) { if (gActive) gActive->procDispose(h); }
int32_t getSizeProc(Handle h) { return gActive ? gActive->procGetSize(h) : 0; }
OSErr setSizeProc(Handle h, int32_t size) { return gActive ? gActive->procSetSize(h, size) : memFullErr; }
Ptr lockProc(Handle h, Boolean) { return gActive ? gActive->procLock(h) : nullptr; }
void unlockProc(Handle h) { if (gActive) gActive->procUnlock(h); }
void recoverSpaceProc(int32_t) {}

// One call covers both directions: a non-zero lock hands back the locked address, zero unlocks and
// hands back null. Both outputs are optional, and they are written even when no suites are active.
void setLockProc(Handle h, Boolean lock, Ptr* address, Boolean* oldLock) {
    if (oldLock) *oldLock = 0;
    Ptr p = nullptr;
    if (gActive) {
        if (lock) p = gActive->procLock(h);
        else gActive->procUnlock(h);
    }
    if (address) *address = p;
}

OSErr allocateProc(int32_t size, BufferID* id) { return gActive ? gActive->procAllocate(size, id) : memFullErr; }
Ptr lockBufferProc(BufferID id, Boolean) { return gActive ? gActive->procLockBuffer(id) : nullptr; }
void unlockBufferProc(BufferID id) { if (gActive) gActive->procUnlockBuffer(id); }
void freeBufferProc(BufferID id) { if (gActive) gActive->procFreeBuffer(id); }
int32_t bufferSpaceProc() { return gActive ? gActive->procBufferSpace() : 0; }

OSErr setPropertyProc(PIType signature, PIType key, int32_t index, intptr_t simple, Handle complex) {
    return gActive ? gActive->procSetProperty(signature, key, index, simple, complex) : paramErr;
}
OSErr getPropertyProc(PIType signature, PIType key, int32_t index, intptr_t* simple, Handle* complex) {
    return gActive ? gActive->procGetProperty(signature, key, index, simple, complex) : paramErr;
}
}

}  // namespace

PhotoshopSuites::PhotoshopSuites(HostMemory& memory, SuiteRegistry& registry) : memory_(memory) {
    // The tables are filled by position, so the order must match the SDK structs. disposeProc
    // fills two slots, and both end in procDispose.
    handleProcs_ = HandleProcs{kCurrentHandleProcsVersion, kCurrentHandleProcsCount, newProc, disposeProc,
                               getSizeProc, setSizeProc, lockProc, unlockProc, recoverSpaceProc, disposeProc};
    bufferProcs_ = BufferProcs{kCurrentBufferProcsVersion, kCurrentBufferProcsCount, allocateProc,
                               lockBufferProc, unlockBufferProc, freeBufferProc, bufferSpaceProc};
    propertyProcs_ = PropertyProcs{kCurrentPropertyProcsVersion, kCurrentPropertyProcsCount, getPropertyProc,
                                   setPropertyProc};
    basicHandleSuite_ = PSHandleSuite1{newProc, disposeProc, setLockProc, getSizeProc, setSizeProc};
    // The registry gets the address of a member, so the table is filled first.
    registry.add(kPSHandleSuite, kPSHandleSuiteVersion1, &basicHandleSuite_);
}

PhotoshopSuites::~PhotoshopSuites() {
    // Clears the pointer only when it is this object's, so destroying an older object leaves a
    // newer active one in place.
    if (gActive == this) gActive = nullptr;
}

void PhotoshopSuites::activate() { gActive = this; }

Handle PhotoshopSuites::newHandle(const std::vector<uint8_t>& bytes, const std::string& owner) {
    HostMemory::Handle h = memory_.newHandle(bytes.size(), owner, "handle");
    if (!h) return nullptr;
    // A handle points to the block's address, so *h is where the bytes go.
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), *h);
    return toPlugIn(h);
}

bool PhotoshopSuites::isHandle(Handle h) const { return h && memory_.isLiveHandle(toMemory(h)); }

// Returns a copy that later changes to the handle do not touch. An unknown handle gives an empty
// vector, just as an empty block does.
std::vector<uint8_t> PhotoshopSuites::bytesOf(Handle h) const {
    const auto info = memory_.findHandle(toMemory(h));
    if (!info) return {};
    const auto* data = static_cast<const uint8_t*>(info->data);
    return std::vector<uint8_t>(data, data + info->size);
}

void PhotoshopSuites::dispose(Handle h) {
    if (isHandle(h)) memory_.disposeHandle(toMemory(h));
}

size_t PhotoshopSuites::liveBuffers() const { return buffers_.size(); }

Handle PhotoshopSuites::procNew(int32_t size) {
    // A negative size must stop here: cast to size_t, -1 would become the largest possible size.
    if (faults.handleNewFails || size < 0) return nullptr;
    return toPlugIn(memory_.newHandle(static_cast<size_t>(size), "plug-in", "handle"));
}

void PhotoshopSuites::procDispose(Handle h) {
    if (h) memory_.disposeHandle(toMemory(h));
}

int32_t PhotoshopSuites::procGetSize(Handle h) {
    if (!h) return 0;
    const auto info = memory_.findHandle(toMemory(h));
    // A null handle is answered quietly with 0, while an unknown one is also noted as a problem.
    if (!info) {
        problems_.push_back("getSizeProc of a handle the host never gave out");
        return 0;
    }
    return static_cast<int32_t>(info->size);
}

OSErr PhotoshopSuites::procSetSize(Handle h, int32_t size) {
    if (!h) return nilHandleErr;
    if (size < 0) return paramErr;
    const auto info = memory_.findHandle(toMemory(h));
    if (!info) {
        problems_.push_back("setSizeProc of a handle the host never gave out");
        return nilHandleErr;
    }
    // Resizing can move a block, which would leave the address handed out by procLock dangling, so
    // a locked handle is refused.
    if (info->locks > 0) {
        problems_.push_back("setSizeProc of a locked handle");
        return memFullErr;
    }
    return memory_.setHandleSize(toMemory(h), static_cast<size_t>(size)) ? noErr : memFullErr;
}

Ptr PhotoshopSuites::procLock(Handle h) { return h ? memory_.lockHandle(toMemory(h)) : nullptr; }

void PhotoshopSuites::procUnlock(Handle h) {
    if (h) memory_.unlockHandle(toMemory(h));
}

OSErr PhotoshopSuites::procAllocate(int32_t size, BufferID* id) {
    if (!id) return paramErr;
    *id = nullptr;
    // The injected faults come before the size checks, so they win even for a bad size. By now *id
    // is null, which is what the caller sees next to noErr in the no-buffer case.
    if (faults.allocateError != noErr) return faults.allocateError;
    if (faults.allocateNoBuffer) return noErr;
    if (size < 0) return paramErr;
    if (static_cast<size_t>(size) > kBufferSpace) return memFullErr;
    void* data = memory_.newPointer(static_cast<size_t>(size), "plug-in", "buffer", BlockKind::Buffer, false);
    if (!data) return memFullErr;
    // The buffer's address serves as its BufferID. The set records which addresses were given out,
    // so lock, unlock and free can recognise a foreign one.
    buffers_.insert(data);
    *id = static_cast<BufferID>(data);
    return noErr;
}

Ptr PhotoshopSuites::procLockBuffer(BufferID id) {
    if (!buffers_.count(id)) {
        problems_.push_back("buffer lockProc of a buffer the host never gave out");
        return nullptr;
    }
    // No lock count is kept for buffers: the ID already is the address.
    return reinterpret_cast<Ptr>(id);
}

void PhotoshopSuites::procUnlockBuffer(BufferID id) {
    if (!buffers_.count(id)) problems_.push_back("buffer unlockProc of a buffer the host never gave out");
}

void PhotoshopSuites::procFreeBuffer(BufferID id) {
    // The ID leaves the set before the memory goes, so a second free is noted as a problem and
    // does not reach disposePointer.
    if (!buffers_.erase(id)) {
        problems_.push_back("freeProc of a buffer the host never gave out");
        return;
    }
    memory_.disposePointer(id);
}

int32_t PhotoshopSuites::procBufferSpace() {
    // The comparison keeps the unsigned subtraction from wrapping when more than kBufferSpace is
    // in use. With nothing in use, 2147483648 bytes are left, one more than int32_t holds, so
    // 2147483647 is reported.
    const size_t used = memory_.totals().outstandingBytes;
    const size_t left = used < kBufferSpace ? kBufferSpace - used : 0;
    return left > size_t(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                : static_cast<int32_t>(left);
}

OSErr PhotoshopSuites::procSetProperty(PIType signature, PIType key, int32_t index, intptr_t simple, Handle complex) {
    return properties ? properties->setProperty(signature, key, index, simple, complex) : paramErr;
}

OSErr PhotoshopSuites::procGetProperty(PIType signature, PIType key, int32_t index, intptr_t* simple, Handle* complex) {
    // Clearing the outputs first gives the caller zero and null when no sink is set.
    if (simple) *simple = 0;
    if (complex) *complex = nullptr;
    return properties ? properties->getProperty(signature, key, index, simple, complex) : paramErr;
}

}  // namespace kestrix::host::photoshop
