// The codes by which Premiere Pro knows the plug-in's file type and exporter.
#pragma once

#include "sdk/premiere/pr_types.h"

namespace kestrix::premiere {

constexpr csSDK_uint32 kFileType = PR_FOURCC('K', 's', 't', 'x');     // importer, exporter and IMPT
constexpr csSDK_uint32 kExporterClass = PR_FOURCC('e', 'D', 'P', 'X');

}  // namespace kestrix::premiere
