// What the module reads from a spec (footage or an output): its options
// record, which it may change, and the path of its file.
#pragma once

#include "aftereffects/host_suites.h"
#include "aftereffects/options_record.h"

namespace kestrix::aftereffects {

// The in-spec's or out-spec's options handle, or null; `err` receives the host's result.
AEGP_MemHandle specOptions(HostSuites& suites, AEIO_InSpecH inH, A_Err& err);
AEGP_MemHandle specOptions(HostSuites& suites, AEIO_OutSpecH outH, A_Err& err);

// The file path of an in-spec or out-spec: a new handle the caller owns (HostPath), or null.
AEGP_MemHandle specPath(HostSuites& suites, AEIO_InSpecH inH);
AEGP_MemHandle specPath(HostSuites& suites, AEIO_OutSpecH outH);

// The options record of an in-spec or out-spec, locked for a scope. The record
// is there only when it has a handle that locks and holds a whole record.
class SpecRecord {
public:
    template <typename Spec>
    SpecRecord(HostSuites& suites, Spec spec)
        : handle_(specOptions(suites, spec, status_)), lock_(suites.memory(), handle_) {
        if (handle_) status_ = lock_.result();
        find(suites.memory());
    }

    // The host's result of getting the handle, then of locking it when there is one.
    A_Err status() const { return status_; }
    DpxOptionsRecord* get() const { return record_; }

private:
    void find(const AEGP_MemorySuite1& memory);

    A_Err status_ = A_Err_NONE;
    AEGP_MemHandle handle_;
    HandleLock lock_;
    DpxOptionsRecord* record_ = nullptr;
};

}  // namespace kestrix::aftereffects
