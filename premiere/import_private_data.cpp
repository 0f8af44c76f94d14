/*
 * Keeps one block of importer state in a host memory handle and looks after its whole life. A new
 * block is zero-filled, the host's suites are then acquired into it once, and releasing it gives
 * the suites back before the handle is disposed of. Access goes through a lock object that checks
 * the handle's size first and unlocks on destruction.
 */
#include "premiere/import_private_data.h"

#include <cstring>

#include "premiere/host_suites.h"

namespace kestrix::premiere {

namespace {

bool fits(PlugMemoryFuncs* memory, PrMemoryHandle handle) {
    return handle && *handle && memory->getHandleSize && memory->getHandleSize(handle) >= sizeof(ImportPrivateData);
}

}  // namespace

PrMemoryHandle newPrivateData(PlugMemoryFuncs* memory) {
    if (!memory || !memory->newHandle) return nullptr;
    PrMemoryHandle handle = memory->newHandle(sizeof(ImportPrivateData));
    // The zeros carry meaning: a null basicSuite says that no suites were asked for, and a zero
    // width that no header was read.
    if (handle && *handle) std::memset(*handle, 0, sizeof(ImportPrivateData));
    return handle;
}

void releasePrivateData(PlugMemoryFuncs* memory, PrMemoryHandle handle) {
    if (!handle) return;
    {
        // The inner scope ends the lock before the handle is disposed of. The lock keeps its own
        // copy of the memory functions, so replacing `memory` below does not change how it
        // unlocks.
        LockedPrivateData locked(memory, handle);
        if (ImportPrivateData* data = locked.data()) {
            if (data->memoryFuncs) memory = data->memoryFuncs;
            if (SPBasicSuite* basic = data->basicSuite) {
                releaseSuite(basic, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion, data->ppixCreatorSuite);
                releaseSuite(basic, kPrSDKPPixCacheSuite, kPrSDKPPixCacheSuiteVersion, data->ppixCacheSuite);
                releaseSuite(basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, data->ppixSuite);
                releaseSuite(basic, kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, data->timeSuite);
                data->basicSuite = nullptr;
            }
        }
    }
    if (memory && memory->disposeHandle) memory->disposeHandle(handle);
}

void acquireImportSuites(ImportPrivateData& data, SPBasicSuite* basic) {
    // A set basicSuite marks the work as done. Without this test a second getInfo would acquire
    // the suites again, while the release gives each back once.
    if (data.basicSuite || !basic || !basic->AcquireSuite) return;
    data.basicSuite = basic;
    acquireSuite(basic, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion, data.ppixCreatorSuite);
    acquireSuite(basic, kPrSDKPPixCacheSuite, kPrSDKPPixCacheSuiteVersion, data.ppixCacheSuite);
    acquireSuite(basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, data.ppixSuite);
    acquireSuite(basic, kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, data.timeSuite);
}

LockedPrivateData::LockedPrivateData(PlugMemoryFuncs* memory, PrMemoryHandle handle)
    : memory_(memory), handle_(nullptr), data_(nullptr) {
    // On any failed check handle_ stays null, so the destructor unlocks nothing and data() returns
    // null.
    if (!memory || !memory->lockHandle || !memory->unlockHandle || !fits(memory, handle)) return;
    // The lock comes before the handle is dereferenced, because the host may move an unlocked
    // block.
    memory->lockHandle(handle);
    handle_ = handle;
    data_ = reinterpret_cast<ImportPrivateData*>(*handle);
}

LockedPrivateData::~LockedPrivateData() {
    if (handle_) memory_->unlockHandle(handle_);
}

}  // namespace kestrix::premiere
