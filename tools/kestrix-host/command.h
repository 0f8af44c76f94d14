// Subcommands of kestrix-host register themselves here, one file per host.
#pragma once

#include <string>

#include "tools/common/subcommands.h"

namespace kestrix::host_cli {

// Exit codes of a subcommand: 0 success, 1 the plug-in refused, 2 a usage error.
using kestrix::tools::CommandSetup;
using kestrix::tools::RegisterCommand;

// The plug-in named `fileName` in the folder of this program, unless `given`
// names one.
std::string pluginPath(const std::string& given, const std::string& fileName);

}  // namespace kestrix::host_cli
