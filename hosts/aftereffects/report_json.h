// The JSON forms of what the simulated After Effects reports.
#pragma once

#include "hosts/aftereffects/aftereffects_host.h"
#include "hosts/common/json_report.h"

namespace kestrix::host::aftereffects {

// {"entry", "result", "suiteCalls": [...], "iterations": [{iterations, threads,
//  callsPerThread, calls, eachIndexOnce, result}], "copies": [{src: [w, h],
//  dst: [w, h], result}], "problems": [...]}
Json callJson(const CallRecord& call);
// {"plugin": {kind, name, category, version, entryPoint}, "entryResult", "entryId",
//  "pluginId", "registeredName", "deathHook", "module": {sig, name, flags, maxWidth,
//  maxHeight, createKind, createExt, readTypes, readExtensions, nullEntries},
//  "poolThreads": [before, after], "entry": call}
Json registrationJson(const PluginProperties& plugin, const Registration& registration);
// {"file", "importable", "inSpec": {depth, width, height, size, duration, interlace,
//  hsf}, "options" (hex), "info": {type, subType}, "flatOptions", "infoAfterLoad",
//  "drawn", "frame": {width, height, depth}, "abortPolls", "messages", "calls",
//  "problems", "ok"}
Json importReportJson(const ImportReport& report);
// {"depths", "dialogShown", "userInteracted", "depth", "options", "info",
//  "flatOptions", "files", "calls", "problems", "ok"}
Json exportReportJson(const ExportReport& report);
// {"deathHookCalled", "deathHookResult", "poolThreadsAfter", "memory", "suites",
//  "problems", "clean"}
Json shutdownJson(const ShutdownReport& report, const HostMemory& memory, const SuiteRegistry& suites);

}  // namespace kestrix::host::aftereffects
