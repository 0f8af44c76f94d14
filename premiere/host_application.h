// Which application loaded the library. The importer and the exporter both
// refuse to start inside After Effects, which has its own DPX module.
#pragma once

#include "sdk/pica/sp_basic_suite.h"

namespace kestrix::premiere {

// True when the App Info Suite names After Effects; false when the suite is
// missing or names another application.
bool loadedByAfterEffects(SPBasicSuite* basic);

}  // namespace kestrix::premiere
