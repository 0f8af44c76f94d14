// The selectors that open a DPX file into a document.
#pragma once

#include "photoshop/plugin_globals.h"
#include "sdk/photoshop/pi_format_record.h"

namespace kestrix {

// Each returns the result to report: noErr or an error code. None throws.
OSErr readStart(PluginGlobals& globals, FormatRecord& record);
OSErr readContinue(PluginGlobals& globals, FormatRecord& record);
OSErr filterFile(FormatRecord& record);

}  // namespace kestrix
