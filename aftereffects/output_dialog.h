// The modal output options dialog ("OUTDIALOG"): bit depth, packing, byte order.
#pragma once

#include "aftereffects/host_suites.h"
#include "aftereffects/options_record.h"
#include "sdk/aftereffects/ae_types.h"

namespace kestrix::aftereffects {

// Shows the dialog owned by the host's main window, seeded from `record`. OK
// stores the dialog's choices in the record and sets *userInteracted (when
// given) to true; Cancel or the close box leave the record as it was and set
// it to false. Returns 0.
A_Err runOutputDialog(HostSuites& suites, DpxOptionsRecord& record, A_Boolean* userInteracted);

}  // namespace kestrix::aftereffects
