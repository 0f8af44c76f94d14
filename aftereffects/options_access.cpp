/*
 * Fetches the options handle of a spec and presents it as a record once it has been locked and
 * measured. A failed step gives a null pointer, which callers have to test before use.
 */
#include "aftereffects/options_access.h"

namespace kestrix::aftereffects {

LockedRecord::LockedRecord(const AEGP_MemorySuite1& memory, AEGP_MemHandle handle) : lock_(memory, handle) {
    AEGP_MemSize size = 0;
    // The size is a minimum: a handle of 80 bytes gives a record over its first 64, one of 63
    // gives none.
    if (lock_.data() && memory.AEGP_GetMemHandleSize(handle, &size) == A_Err_NONE && size >= kOptionsRecordSize)
        record_ = lock_.as<DpxOptionsRecord>();
}

AEGP_MemHandle inSpecOptions(HostSuites& suites, AEIO_InSpecH inH, A_Err& err) {
    void* handle = nullptr;
    err = suites.ioIn().AEGP_GetInSpecOptionsHandle(inH, &handle);
    return err == A_Err_NONE ? static_cast<AEGP_MemHandle>(handle) : nullptr;
}

AEGP_MemHandle outSpecOptions(HostSuites& suites, AEIO_OutSpecH outH, A_Err& err) {
    void* handle = nullptr;
    err = suites.ioOut().AEGP_GetOutSpecOptionsHandle(outH, &handle);
    return err == A_Err_NONE ? static_cast<AEGP_MemHandle>(handle) : nullptr;
}

}  // namespace kestrix::aftereffects
