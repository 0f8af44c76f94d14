/*
 * Fetches options handles and file paths from the host for both kinds of spec, and finds the
 * record inside a locked options handle. Option lookups pass the host's error on; path lookups
 * show failure only as a null handle.
 */
#include "aftereffects/spec_access.h"

namespace kestrix::aftereffects {

AEGP_MemHandle specOptions(HostSuites& suites, AEIO_InSpecH inH, A_Err& err) {
    void* handle = nullptr;
    err = suites.ioIn().AEGP_GetInSpecOptionsHandle(inH, &handle);
    // After an error the handle is dropped, whatever the host wrote to it.
    return err == A_Err_NONE ? static_cast<AEGP_MemHandle>(handle) : nullptr;
}

AEGP_MemHandle specOptions(HostSuites& suites, AEIO_OutSpecH outH, A_Err& err) {
    void* handle = nullptr;
    err = suites.ioOut().AEGP_GetOutSpecOptionsHandle(outH, &handle);
    return err == A_Err_NONE ? static_cast<AEGP_MemHandle>(handle) : nullptr;
}

AEGP_MemHandle specPath(HostSuites& suites, AEIO_InSpecH inH) {
    suites.memory();  // first: without it the path handle could not be freed
    AEGP_MemHandle path = nullptr;
    suites.ioIn().AEGP_GetInSpecFilePath(inH, &path);
    return path;
}

AEGP_MemHandle specPath(HostSuites& suites, AEIO_OutSpecH outH) {
    suites.memory();  // first: without it the path handle could not be freed
    AEGP_MemHandle path = nullptr;
    suites.ioOut().AEGP_GetOutSpecFilePath(outH, &path);
    return path;
}

void SpecRecord::find(const AEGP_MemorySuite1& memory) {
    // The size is checked before the cast, so a handle too short for a whole record leaves record_
    // null.
    AEGP_MemSize size = 0;
    if (lock_.data() && memory.AEGP_GetMemHandleSize(handle_, &size) == A_Err_NONE && size >= kOptionsRecordSize)
        record_ = lock_.as<DpxOptionsRecord>();
}

}  // namespace kestrix::aftereffects
