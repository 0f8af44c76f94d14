#include "premiere/export_instance_data.h"

#include "sdk/premiere/exporter_results.h"

namespace kestrix::premiere {

namespace {

template <typename Suite>
void acquire(SPBasicSuite* basic, const char* name, int32_t version, const Suite*& out) {
    const void* suite = nullptr;
    out = nullptr;
    if (basic->AcquireSuite(name, version, &suite) != kSPNoError) return;
    if (suite) out = static_cast<const Suite*>(suite);
    else if (basic->ReleaseSuite) basic->ReleaseSuite(name, version);  // acquired, but nothing to use
}

template <typename Suite>
SPErr release(SPBasicSuite* basic, const char* name, int32_t version, const Suite*& suite) {
    if (!suite) return kSPNoError;
    suite = nullptr;
    return basic->ReleaseSuite ? basic->ReleaseSuite(name, version) : kSPNoError;
}

}  // namespace

prMALError beginInstance(const exportStdParms* stdParms, exExporterInstanceRec* record) {
    if (!record) return exportReturn_ErrMemory;
    record->privateData = nullptr;
    SPBasicSuite* basic = stdParms && stdParms->getSPBasicSuite ? stdParms->getSPBasicSuite() : nullptr;
    if (!basic || !basic->AcquireSuite) return exportReturn_ErrMemory;

    const PrSDKMemoryManagerSuite* memory = nullptr;
    acquire(basic, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, memory);
    if (!memory) return exportReturn_ErrMemory;
    auto* data = memory->NewPtrClear ? reinterpret_cast<ExportInstanceData*>(
                                           memory->NewPtrClear(sizeof(ExportInstanceData)))
                                     : nullptr;
    if (!data) {
        release(basic, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, memory);
        return exportReturn_ErrMemory;
    }
    *data = ExportInstanceData{};
    data->basicSuite = basic;
    acquire(basic, kPrSDKExportParamSuite, kPrSDKExportParamSuiteVersion, data->exportParamSuite);
    acquire(basic, kPrSDKExportInfoSuite, kPrSDKExportInfoSuiteVersion, data->exportInfoSuite);
    acquire(basic, kPrSDKExportFileSuite, kPrSDKExportFileSuiteVersion, data->exportFileSuite);
    acquire(basic, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion, data->ppixCreatorSuite);
    acquire(basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, data->ppixSuite);
    acquire(basic, kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, data->timeSuite);
    data->memorySuite = memory;
    acquire(basic, kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion, data->sequenceRenderSuite);
    acquire(basic, kPrSDKWindowSuite, kPrSDKWindowSuiteVersion, data->windowSuite);
    record->privateData = data;
    return exportReturn_ErrNone;
}

prMALError endInstance(exExporterInstanceRec* record) {
    if (!record || !record->privateData) return exportReturn_ErrNone;
    ExportInstanceData* data = instanceData(record->privateData);
    record->privateData = nullptr;
    SPBasicSuite* basic = data->basicSuite;
    release(basic, kPrSDKExportParamSuite, kPrSDKExportParamSuiteVersion, data->exportParamSuite);
    release(basic, kPrSDKExportFileSuite, kPrSDKExportFileSuiteVersion, data->exportFileSuite);
    release(basic, kPrSDKExportInfoSuite, kPrSDKExportInfoSuiteVersion, data->exportInfoSuite);
    release(basic, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion, data->ppixCreatorSuite);
    release(basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, data->ppixSuite);
    release(basic, kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion, data->sequenceRenderSuite);
    release(basic, kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, data->timeSuite);
    release(basic, kPrSDKWindowSuite, kPrSDKWindowSuiteVersion, data->windowSuite);
    const PrSDKMemoryManagerSuite* memory = data->memorySuite;
    if (memory->DisposePtr) memory->DisposePtr(reinterpret_cast<PrMemoryPtr>(data));
    return release(basic, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, memory);
}

PrTime ticksPerSecond(const ExportInstanceData& data) {
    PrTime ticks = 0;
    if (!data.timeSuite || !data.timeSuite->GetTicksPerSecond ||
        data.timeSuite->GetTicksPerSecond(&ticks) != suiteError_NoError || ticks < 0)
        return 0;
    return ticks;
}

}  // namespace kestrix::premiere
