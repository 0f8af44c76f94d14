// Host services as the plug-in uses them: handles from the record's handle
// suite when the host offers a full one, else from the handle service of the
// basic suite; buffers from the buffer suite.
#pragma once

#include <cstdint>

#include "sdk/photoshop/pi_about_record.h"
#include "sdk/photoshop/pi_format_record.h"

namespace kestrix {

// What the utility layer keeps between calls: the basic suite and the
// plug-in's references, recorded from the host's records.
struct HostUtilityState {
    SPBasicSuite* basic;   // from the last AboutRecord or FormatRecord
    void* plugInRef;       // likewise
    void* moduleInstance;  // the library's instance, from its load notification
};

HostUtilityState& hostUtilityState();

void recordHost(const AboutRecord& about);
void recordHost(const FormatRecord& record);

// Handles. Each works on null handles without harm.
class HostHandles {
public:
    explicit HostHandles(const FormatRecord& record);
    ~HostHandles();
    HostHandles(const HostHandles&) = delete;
    HostHandles& operator=(const HostHandles&) = delete;

    Handle create(int32_t size);              // null on failure
    int32_t size(Handle h);                   // 0 for null
    bool resize(Handle h, int32_t newSize);
    Ptr lock(Handle h);                       // null on failure
    void unlock(Handle h);

private:
    bool acquireSuite();

    const HandleProcs* procs_;   // the record's suite, when complete
    SPBasicSuite* basic_;        // the basic suite the service came from
    const void* suite_;          // the basic suite's handle service, once acquired
    bool triedSuite_;
};

}  // namespace kestrix
