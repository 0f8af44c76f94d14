// Subcommands of kestrix-host register themselves here, one file per host.
#pragma once

#include <string>

#include "tools/common/subcommands.h"

namespace kestrix::host_cli {

// Exit codes (kestrix::tools::ExitCode): 0 done, 1 the plug-in refused or a
// file could not be read or written, 2 a usage error.
using namespace kestrix::tools;  // the subcommand registry and the exit codes

// The plug-in named `fileName` in the folder of this program, unless `given`
// names one.
std::string pluginPath(const std::string& given, const std::string& fileName);

}  // namespace kestrix::host_cli
