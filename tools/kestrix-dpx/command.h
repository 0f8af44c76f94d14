// Subcommands of kestrix-dpx register themselves here, one file each.
#pragma once

#include "tools/common/subcommands.h"

namespace kestrix::dpx_cli {

using kestrix::tools::CommandSetup;
using kestrix::tools::kExitDone;
using kestrix::tools::kExitFailed;
using kestrix::tools::kExitUsage;
using kestrix::tools::RegisterCommand;
using kestrix::tools::usageError;

}  // namespace kestrix::dpx_cli
