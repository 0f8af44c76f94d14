// The handle, buffer and property suites of the simulated Photoshop, and the
// handle service it offers through the basic suite. Memory comes from the
// host's accounted memory; the suites' procedures carry no context, so they
// act on the suites made current with activate().
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "hosts/common/host_memory.h"
#include "hosts/common/suite_registry.h"
#include "sdk/photoshop/pi_buffer_suite.h"
#include "sdk/photoshop/pi_handle_suite.h"
#include "sdk/photoshop/pi_property_suite.h"

namespace kestrix::host::photoshop {

struct MemoryFaults {
    bool handleNewFails = false;     // newProc and the basic suite's New return null
    bool allocateNoBuffer = false;   // allocateProc returns noErr and no buffer
    OSErr allocateError = 0;         // allocateProc returns this error when non-zero
};

// Receives the document's properties.
struct PropertySink {
    virtual ~PropertySink() = default;
    virtual OSErr setProperty(PIType signature, PIType key, int32_t index, intptr_t simple, Handle complex) = 0;
    virtual OSErr getProperty(PIType signature, PIType key, int32_t index, intptr_t* simple, Handle* complex) = 0;
};

class PhotoshopSuites {
public:
    PhotoshopSuites(HostMemory& memory, SuiteRegistry& registry);
    ~PhotoshopSuites();
    PhotoshopSuites(const PhotoshopSuites&) = delete;
    PhotoshopSuites& operator=(const PhotoshopSuites&) = delete;

    void activate();

    MemoryFaults faults;
    PropertySink* properties = nullptr;

    HandleProcs* handleProcs() { return &handleProcs_; }
    BufferProcs* bufferProcs() { return &bufferProcs_; }
    PropertyProcs* propertyProcs() { return &propertyProcs_; }
    HostMemory& memory() { return memory_; }

    // Host-side handle access.
    Handle newHandle(const std::vector<uint8_t>& bytes, const std::string& owner);
    bool isHandle(Handle h) const;
    std::vector<uint8_t> bytesOf(Handle h) const;
    void dispose(Handle h);

    size_t liveBuffers() const;
    const std::vector<std::string>& problems() const { return problems_; }
    void clearProblems() { problems_.clear(); }

    // Behind the procedures.
    Handle procNew(int32_t size);
    void procDispose(Handle h);
    int32_t procGetSize(Handle h);
    OSErr procSetSize(Handle h, int32_t size);
    Ptr procLock(Handle h);
    void procUnlock(Handle h);
    OSErr procAllocate(int32_t size, BufferID* id);
    Ptr procLockBuffer(BufferID id);
    void procUnlockBuffer(BufferID id);
    void procFreeBuffer(BufferID id);
    int32_t procBufferSpace();
    OSErr procSetProperty(PIType signature, PIType key, int32_t index, intptr_t simple, Handle complex);
    OSErr procGetProperty(PIType signature, PIType key, int32_t index, intptr_t* simple, Handle* complex);

private:
    HostMemory& memory_;
    HandleProcs handleProcs_;
    BufferProcs bufferProcs_;
    PropertyProcs propertyProcs_;
    PSHandleSuite1 basicHandleSuite_;
    std::set<void*> buffers_;
    std::vector<std::string> problems_;
};

}  // namespace kestrix::host::photoshop
