// The JSON form of an open through the simulated Photoshop.
#pragma once

#include "hosts/common/json_report.h"
#include "hosts/photoshop/photoshop_host.h"

namespace kestrix::host::photoshop {

// {"file", "opened", "selectors": [{name, selector, result}], "width", "height",
//  "depth", "imageMode", "planes", "transparencyPlane", "transparencyMatting",
//  "bands": [[first, last]...], "progress": [[done, total]...], "revertInfo" (hex),
//  "xmpLength", "accounting": {handlesOutstanding, buffersOutstanding,
//  suitesUnreleased, fileHandlesLeftOpen, dataLeftNull}, "problems": [...]}
Json openReportJson(const OpenReport& report);

}  // namespace kestrix::host::photoshop
