#include "premiere/import_private_data.h"

#include <cstring>

namespace kestrix::premiere {

namespace {

bool fits(PlugMemoryFuncs* memory, PrMemoryHandle handle) {
    return handle && *handle && memory->getHandleSize && memory->getHandleSize(handle) >= sizeof(ImportPrivateData);
}

template <typename Suite>
void acquire(SPBasicSuite* basic, const char* name, int32_t version, const Suite*& out) {
    const void* suite = nullptr;
    out = nullptr;
    if (basic->AcquireSuite(name, version, &suite) != kSPNoError) return;
    if (suite) out = static_cast<const Suite*>(suite);
    else if (basic->ReleaseSuite) basic->ReleaseSuite(name, version);  // acquired, but nothing to use
}

template <typename Suite>
void release(SPBasicSuite* basic, const char* name, int32_t version, const Suite*& suite) {
    if (suite && basic->ReleaseSuite) basic->ReleaseSuite(name, version);
    suite = nullptr;
}

}  // namespace

PrMemoryHandle newPrivateData(PlugMemoryFuncs* memory) {
    if (!memory || !memory->newHandle) return nullptr;
    PrMemoryHandle handle = memory->newHandle(sizeof(ImportPrivateData));
    if (handle && *handle) std::memset(*handle, 0, sizeof(ImportPrivateData));
    return handle;
}

void releasePrivateData(PlugMemoryFuncs* memory, PrMemoryHandle handle) {
    if (!handle) return;
    {
        LockedPrivateData locked(memory, handle);
        if (ImportPrivateData* data = locked.data()) {
            if (data->memoryFuncs) memory = data->memoryFuncs;
            if (SPBasicSuite* basic = data->basicSuite) {
                release(basic, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion, data->ppixCreatorSuite);
                release(basic, kPrSDKPPixCacheSuite, kPrSDKPPixCacheSuiteVersion, data->ppixCacheSuite);
                release(basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, data->ppixSuite);
                release(basic, kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, data->timeSuite);
                data->basicSuite = nullptr;
            }
        }
    }
    if (memory && memory->disposeHandle) memory->disposeHandle(handle);
}

void acquireImportSuites(ImportPrivateData& data, SPBasicSuite* basic) {
    if (data.basicSuite || !basic || !basic->AcquireSuite) return;
    data.basicSuite = basic;
    acquire(basic, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion, data.ppixCreatorSuite);
    acquire(basic, kPrSDKPPixCacheSuite, kPrSDKPPixCacheSuiteVersion, data.ppixCacheSuite);
    acquire(basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, data.ppixSuite);
    acquire(basic, kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, data.timeSuite);
}

LockedPrivateData::LockedPrivateData(PlugMemoryFuncs* memory, PrMemoryHandle handle)
    : memory_(memory), handle_(nullptr), data_(nullptr) {
    if (!memory || !memory->lockHandle || !memory->unlockHandle || !fits(memory, handle)) return;
    memory->lockHandle(handle);
    handle_ = handle;
    data_ = reinterpret_cast<ImportPrivateData*>(*handle);
}

LockedPrivateData::~LockedPrivateData() {
    if (handle_) memory_->unlockHandle(handle_);
}

}  // namespace kestrix::premiere
