// The plug-in's state, kept in the handle the host hands back on every call.
#pragma once

#include <cstdint>

#include "photoshop/open_settings.h"
#include "sdk/photoshop/pi_format_record.h"

namespace kestrix {

struct PluginGlobals {
    int16_t* result;             // the host's result code of the current call
    FormatRecord* formatRecord;  // the host's record of the current call
    OpenSettings settings;
};

}  // namespace kestrix
