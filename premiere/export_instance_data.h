// The suites one export settings instance works with, made at begin-instance
// in memory from the Memory Manager Suite and kept by the host as the
// instance's private data until end-instance. Only the thread of the current
// host call touches it.
#pragma once

#include "sdk/pica/sp_basic_suite.h"
#include "sdk/premiere/export_file_suite.h"
#include "sdk/premiere/export_info_suite.h"
#include "sdk/premiere/export_param_suite.h"
#include "sdk/premiere/exporter_entry.h"
#include "sdk/premiere/exporter_instance_record.h"
#include "sdk/premiere/memory_manager_suite.h"
#include "sdk/premiere/ppix_creator_suite.h"
#include "sdk/premiere/ppix_suite.h"
#include "sdk/premiere/sequence_render_suite.h"
#include "sdk/premiere/time_suite.h"
#include "sdk/premiere/window_suite.h"

namespace kestrix::premiere {

// Each suite pointer is null when the host did not give it; every given one
// is released once at end-instance.
struct ExportInstanceData {
    SPBasicSuite* basicSuite;
    const PrSDKExportParamSuite* exportParamSuite;        // version 3
    const PrSDKExportInfoSuite* exportInfoSuite;          // version 1
    const PrSDKExportFileSuite* exportFileSuite;          // version 1
    const PrSDKPPixCreatorSuite* ppixCreatorSuite;        // version 1, not used
    const PrSDKPPixSuite* ppixSuite;                      // version 1
    const PrSDKTimeSuite* timeSuite;                      // version 1
    const PrSDKMemoryManagerSuite* memorySuite;           // version 3; made this record
    const PrSDKSequenceRenderSuite* sequenceRenderSuite;  // version 3
    const PrSDKWindowSuite* windowSuite;                  // version 1, not used
};

// exSelBeginInstance: 7 without a basic suite or memory for the data.
prMALError beginInstance(const exportStdParms* stdParms, exExporterInstanceRec* record);
// exSelEndInstance: the result of the last release.
prMALError endInstance(exExporterInstanceRec* record);

// The instance's data from a record's privateData; null when begin-instance failed.
inline ExportInstanceData* instanceData(void* privateData) { return static_cast<ExportInstanceData*>(privateData); }

// The host's ticks per second; 0 when the time suite cannot say.
PrTime ticksPerSecond(const ExportInstanceData& data);

}  // namespace kestrix::premiere
