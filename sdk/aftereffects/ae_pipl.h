// The PiPL of an After Effects general plug-in, on top of the common property
// list layout (sdk/pica/pipl.h). The host loads every library whose 'kind' is
// PIAEGeneralPluginKind and calls the function its '8664' property names, an
// AEGP_PluginInitFuncPrototype (aegp_entry.h).
#pragma once

#include "sdk/pica/pipl.h"

#define PIAEGeneralPluginKind SP_FOURCC('A', 'E', 'g', 'x')
