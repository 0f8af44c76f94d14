/*
 * Sets up and tears down the data an exporter instance keeps in the record's privateData.
 * beginInstance acquires the host suites and stores their pointers in a block from the memory
 * suite; exportFrame works from those pointers, and endInstance releases them and the block. The
 * memory suite is acquired first and released last, because the block is allocated and disposed
 * through it.
 */
#include "premiere/export_instance_data.h"

#include "premiere/host_suites.h"
#include "sdk/premiere/exporter_results.h"

namespace kestrix::premiere {

prMALError beginInstance(const exportStdParms* stdParms, exExporterInstanceRec* record) {
    if (!record) return exportReturn_ErrMemory;
    // Cleared before anything can fail, so that endInstance finds null after a failed begin and
    // does nothing.
    record->privateData = nullptr;
    SPBasicSuite* basic = stdParms && stdParms->getSPBasicSuite ? stdParms->getSPBasicSuite() : nullptr;
    if (!basic || !basic->AcquireSuite) return exportReturn_ErrMemory;

    const PrSDKMemoryManagerSuite* memory = nullptr;
    acquireSuite(basic, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, memory);
    if (!memory) return exportReturn_ErrMemory;
    auto* data = memory->NewPtrClear ? reinterpret_cast<ExportInstanceData*>(
                                           memory->NewPtrClear(sizeof(ExportInstanceData)))
                                     : nullptr;
    if (!data) {
        // No block exists to remember the suite, so it has to be released here.
        releaseSuite(basic, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, memory);
        return exportReturn_ErrMemory;
    }
    *data = ExportInstanceData{};
    data->basicSuite = basic;
    // A suite that cannot be acquired from here on does not fail the instance.
    acquireSuite(basic, kPrSDKExportParamSuite, kPrSDKExportParamSuiteVersion, data->exportParamSuite);
    acquireSuite(basic, kPrSDKExportInfoSuite, kPrSDKExportInfoSuiteVersion, data->exportInfoSuite);
    acquireSuite(basic, kPrSDKExportFileSuite, kPrSDKExportFileSuiteVersion, data->exportFileSuite);
    acquireSuite(basic, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion, data->ppixCreatorSuite);
    acquireSuite(basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, data->ppixSuite);
    acquireSuite(basic, kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, data->timeSuite);
    data->memorySuite = memory;
    acquireSuite(basic, kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion, data->sequenceRenderSuite);
    acquireSuite(basic, kPrSDKWindowSuite, kPrSDKWindowSuiteVersion, data->windowSuite);
    record->privateData = data;
    return exportReturn_ErrNone;
}

prMALError endInstance(exExporterInstanceRec* record) {
    if (!record || !record->privateData) return exportReturn_ErrNone;
    ExportInstanceData* data = instanceData(record->privateData);
    // Cleared at once, so a second call returns at the test above.
    record->privateData = nullptr;
    // Copied out, like the memory suite below, because both are still needed once the block that
    // holds them is gone.
    SPBasicSuite* basic = data->basicSuite;
    releaseSuite(basic, kPrSDKExportParamSuite, kPrSDKExportParamSuiteVersion, data->exportParamSuite);
    releaseSuite(basic, kPrSDKExportFileSuite, kPrSDKExportFileSuiteVersion, data->exportFileSuite);
    releaseSuite(basic, kPrSDKExportInfoSuite, kPrSDKExportInfoSuiteVersion, data->exportInfoSuite);
    releaseSuite(basic, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion, data->ppixCreatorSuite);
    releaseSuite(basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, data->ppixSuite);
    releaseSuite(basic, kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion, data->sequenceRenderSuite);
    releaseSuite(basic, kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, data->timeSuite);
    releaseSuite(basic, kPrSDKWindowSuite, kPrSDKWindowSuiteVersion, data->windowSuite);
    const PrSDKMemoryManagerSuite* memory = data->memorySuite;
    if (memory->DisposePtr) memory->DisposePtr(reinterpret_cast<PrMemoryPtr>(data));
    // Only this last release decides the result; those above are not checked.
    return releaseSuite(basic, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, memory);
}

// Returns 0 when the suite or its function is absent, the call fails or the answer is negative, so
// callers never see a negative rate.
PrTime ticksPerSecond(const ExportInstanceData& data) {
    PrTime ticks = 0;
    if (!data.timeSuite || !data.timeSuite->GetTicksPerSecond ||
        data.timeSuite->GetTicksPerSecond(&ticks) != suiteError_NoError || ticks < 0)
        return 0;
    return ticks;
}

}  // namespace kestrix::premiere
