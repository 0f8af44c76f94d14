// The Premiere Pro part of `make demo`: the export of the demo chart and the
// frames imported back, as one table.
#pragma once

#include <string>
#include <vector>

namespace kestrix::demo {

// The export's settings and files (kestrix-host premiere export --json), then
// one line per frame imported back (kestrix-host premiere import --json).
// 0 when everything was exported and imported.
int premiereSummary(const std::string& exportReport, const std::vector<std::string>& importReports);

}  // namespace kestrix::demo
