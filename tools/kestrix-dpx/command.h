// Subcommands of kestrix-dpx register themselves here, one file each.
#pragma once

#include "tools/common/subcommands.h"

namespace kestrix::dpx_cli {

using namespace kestrix::tools;  // the subcommand registry and the exit codes

}  // namespace kestrix::dpx_cli
