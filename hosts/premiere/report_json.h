// The JSON form of imports and exports through the simulated Premiere.
#pragma once

#include "hosts/common/json_report.h"
#include "hosts/premiere/premiere_host.h"

namespace kestrix::host::premiere {

// 'bgra' for a pixel format (first character in the low byte).
std::string pixelFormatText(PrPixelFormat format);

// {"file", "imported", "calls": [{name, selector, result}], "formats": [...],
//  "info": {...vidInfo fields, vidScale, vidSampleSize, ...}, "pixelFormats",
//  "preferredFrameSizes", "timeInfo": {result, orgtime, ...}, "analysis",
//  "frame": {width, height, pixelFormat, rowBytes, pixelAspect}, "problems",
//  "accounting"}
Json importReportJson(const ImportReport& report);

// {"exported", "calls", "exporter": {...}, "params": [{identifier, group, name,
//  type, value, disabled, hidden, values: [...]}], "summary": {video, audio,
//  bitrate}, "outputSettings", "stillSequence", "files": [{time, number, path,
//  result, bytes, renders: [...]}], "problems", "accounting"}
Json exportReportJson(const ExportReport& report);

}  // namespace kestrix::host::premiere
