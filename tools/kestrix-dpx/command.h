// Subcommands of kestrix-dpx register themselves here, one file each.
#pragma once

#include "tools/common/subcommands.h"

namespace kestrix_dpx {

using kestrix_tools::CommandSetup;
using kestrix_tools::RegisterCommand;

}  // namespace kestrix_dpx
