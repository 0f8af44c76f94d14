// The exporter's export: the host calls it with a selector for every step.
#include "premiere/export_frame.h"
#include "premiere/export_instance_data.h"
#include "premiere/export_params.h"
#include "premiere/host_application.h"
#include "premiere/identity.h"
#include "premiere/output_settings.h"
#include "premiere/param_summary.h"
#include "premiere/utf16_text.h"
#include "sdk/premiere/exporter_info_record.h"
#include "sdk/premiere/exporter_results.h"

namespace kestrix::premiere {

namespace {

SPBasicSuite* basicOf(const exportStdParms* stdParms) {
    return stdParms && stdParms->getSPBasicSuite ? stdParms->getSPBasicSuite() : nullptr;
}

prMALError startup(const exportStdParms* stdParms, exExporterInfoRec* info) {
    // The host is checked before anything is written to info, so a refused start leaves the record
    // untouched.
    if (loadedByAfterEffects(basicOf(stdParms))) return exportReturn_ErrWrongHost;
    if (!info) return exportReturn_ErrMemory;
    info->fileType = kFileType;
    copyUtf16("Kestrix", info->fileTypeName);
    copyUtf16("dpx", info->fileTypeDefaultExtension);
    info->classID = kExporterClass;
    info->wantsNoProgressBar = 0;
    info->hideInUI = 0;
    info->doesNotSupportAudioOnly = 1;
    info->canExportVideo = 1;
    info->canExportAudio = 0;
    info->singleFrameOnly = 1;
    info->interfaceVersion = kPrExporterInterfaceVersion;
    info->isCacheable = 0;
    return exportReturn_ErrNone;
}

// The selectors that work on an instance's data; 0 without it, as whatever
// the suites answer.
template <typename Record, typename Work>
prMALError withInstance(void* param, Work work) {
    // The cast is unchecked: dispatch has to name the record type that belongs to the selector,
    // and that type needs a privateData member.
    auto* record = static_cast<Record*>(param);
    if (!record) return exportReturn_ErrNone;
    // Null here means that begin-instance left no data; the selector then counts as done and work
    // is not called.
    ExportInstanceData* data = instanceData(record->privateData);
    return data ? work(*data, *record) : exportReturn_ErrNone;
}

// The type behind param depends on the selector alone. Begin-instance has to come before the
// selectors that need the data and end-instance after them, since withInstance finds the data
// through each record's privateData.
prMALError dispatch(csSDK_int32 selector, exportStdParms* stdParms, void* param) {
    switch (selector) {
    case exSelStartup: return startup(stdParms, static_cast<exExporterInfoRec*>(param));
    case exSelBeginInstance: return beginInstance(stdParms, static_cast<exExporterInstanceRec*>(param));
    case exSelEndInstance: return endInstance(static_cast<exExporterInstanceRec*>(param));
    case exSelGenerateDefaultParams:
        return withInstance<exGenerateDefaultParamRec>(param, generateDefaultParams);
    case exSelPostProcessParams: return withInstance<exPostProcessParamsRec>(param, postProcessParams);
    case exSelValidateParamChanged: return withInstance<exParamChangedRec>(param, validateParamChanged);
    case exSelGetParamSummary: return withInstance<exParamSummaryRec>(param, fillParamSummary);
    case exSelQueryOutputSettings: return withInstance<exQueryOutputSettingsRec>(param, queryOutputSettings);
    case exSelQueryStillSequence: return withInstance<exQueryStillSequenceRec>(param, queryStillSequence);
    case exSelValidateOutputSettings: return exportReturn_ErrNone;
    // Unlike in the settings selectors, a missing record is an error here, since 0 would tell the
    // host that the export succeeded. The instance data may be null, so exportFrame gets it as a
    // pointer.
    case exSelExport: {
        auto* record = static_cast<exDoExportRec*>(param);
        return record ? exportFrame(instanceData(record->privateData), *record) : exportReturn_ErrIO;
    }
    default: return exportReturn_Unsupported;
    }
}

}  // namespace

}  // namespace kestrix::premiere

// C linkage keeps the name unmangled and the default visibility exports it, so the host can look
// the function up by name.
extern "C" __attribute__((visibility("default"))) prMALError xSDKExport(csSDK_int32 selector, exportStdParms* stdParms,
                                                                        void* param) {
    // An exception must not pass through the C entry point into the host, so each one becomes a
    // result code.
    try {
        return kestrix::premiere::dispatch(selector, stdParms, param);
    } catch (...) {
        // Only memory runs out in the parameter selectors; the export catches its own.
        return selector == exSelExport ? exportReturn_ErrIO : exportReturn_ErrMemory;
    }
}
