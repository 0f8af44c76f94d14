// The After Effects part of `make demo`: a chart exported through Kestrix.aex at
// every bit depth, packing and byte order, and imported back through
// Kestrix.aex and Kestrix.8bi.
#pragma once

#include <string>
#include <vector>

namespace kestrix::demo {

// Writes the chart, a 16-bit RGBA PNG. 0 on success, 1 otherwise.
int writeChart(const std::string& path);

// One line per case: the file CASE.dpx that After Effects wrote from the chart,
// and the largest difference from the chart, in 16-bit steps, of CASE.ae.png
// (imported through After Effects) and CASE.ps.png (opened through Photoshop),
// against the most that the file's bit depth can lose. Prints the table and
// writes it as JSON to `tablePath`. 0 when every case keeps within its bound.
int differences(const std::string& chartPath, const std::string& tablePath, const std::vector<std::string>& cases);

}  // namespace kestrix::demo
