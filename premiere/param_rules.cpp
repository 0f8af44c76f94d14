// Which parameters are enabled: packing only for 10 and 12 bits, the frame
// rate only for a still sequence.
#include <cstring>

#include "premiere/export_params.h"
#include "premiere/param_access.h"
#include "sdk/premiere/exporter_results.h"

namespace kestrix::premiere {

namespace {

// The dependent parameter is read, given its disabled flag and written back.
void setDisabled(const ParamAccess& params, const char* dependent, bool disabled) {
    exParamValues values;
    if (!params.get(dependent, values)) return;
    values.disabled = disabled ? 1 : 0;
    params.change(dependent, values);
}

}  // namespace

prMALError validateParamChanged(ExportInstanceData& data, const exParamChangedRec& record) {
    if (!data.exportParamSuite) return exportReturn_ErrNone;
    const char* changed = record.changedParamIdentifier;
    if (strnlen(changed, sizeof record.changedParamIdentifier) == sizeof record.changedParamIdentifier)
        return exportReturn_ErrNone;  // no terminator: no parameter of ours
    const ParamAccess params(*data.exportParamSuite, record.exporterPluginID, record.multiGroupIndex);
    exParamValues values;
    if (std::strcmp(changed, kDpxBitDepth) == 0) {
        if (params.get(kDpxBitDepth, values)) setDisabled(params, kDpxPacking, !depthHasPacking(values.value.intValue));
    } else if (std::strcmp(changed, ADBEStillSequence) == 0) {
        if (params.get(ADBEStillSequence, values)) setDisabled(params, ADBEVideoFPS, values.value.intValue == 0);
    }
    return exportReturn_ErrNone;
}

}  // namespace kestrix::premiere
