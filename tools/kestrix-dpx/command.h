// Subcommands of kestrix-dpx register themselves here, one file each.
#pragma once

#include "tools/common/subcommands.h"

namespace kestrix::dpx_cli {

using kestrix::tools::CommandSetup;
using kestrix::tools::RegisterCommand;

}  // namespace kestrix::dpx_cli
