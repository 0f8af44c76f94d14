// The options record attached to a spec, as the module reads and changes it.
#pragma once

#include "aftereffects/host_suites.h"
#include "aftereffects/options_record.h"

namespace kestrix::aftereffects {

// An options handle locked for a scope. The record is there only when the
// handle exists, locks, and holds a whole record.
class LockedRecord {
public:
    LockedRecord(const AEGP_MemorySuite1& memory, AEGP_MemHandle handle);
    A_Err result() const { return lock_.result(); }  // the lock's
    DpxOptionsRecord* get() const { return record_; }
    void unlock() {
        lock_.unlock();
        record_ = nullptr;
    }

private:
    HandleLock lock_;
    DpxOptionsRecord* record_ = nullptr;
};

// The in-spec's or out-spec's handle. `err` receives the host's result.
AEGP_MemHandle inSpecOptions(HostSuites& suites, AEIO_InSpecH inH, A_Err& err);
AEGP_MemHandle outSpecOptions(HostSuites& suites, AEIO_OutSpecH outH, A_Err& err);

}  // namespace kestrix::aftereffects
