// The JSON forms of what the simulated After Effects reports.
#pragma once

#include "hosts/aftereffects/aftereffects_host.h"
#include "hosts/common/json_report.h"

namespace kestrix::host::aftereffects {

// {"entry", "result", "seconds", "suiteCalls": [...], "iterations": [{iterations,
//  threads, callsPerThread, calls, eachIndexOnce, result}], "copies": [{src: [w, h],
//  dst: [w, h], result}], "problems": [...]}
Json callJson(const CallRecord& call);
// {"plugin": {kind, name, category, version, entryPoint}, "entryResult", "entryId",
//  "pluginId", "registeredName", "deathHook", "module": {sig, name, flags, maxWidth,
//  maxHeight, createKind, createExt, readTypes, readExtensions, nullEntries},
//  "poolThreads": [before, after], "entry": call}
Json registrationJson(const PluginProperties& plugin, const Registration& registration);
// {"file", "importable", "inSpec": {depth, width, height, duration: [value, scale],
//  interlace: {signature, version, type, order}, hsf: [num, den], size}, "options"
//  (hex), "info": {type, sub_type}, "flatOptions", "infoAfterLoad", "draw": {result,
//  world: {depth, width, height}, abortPolls}, "messages", "calls", "problems", "ok"};
//  null for what was not set or not called
Json importReportJson(const ImportReport& report);
// {"depths", "dialogShown", "userInteracted", "depth" (after the dialog), "options",
//  "info": {type, sub_type}, "flatOptions", "frames": [{file, result, seconds}],
//  "calls", "problems", "ok"}
Json exportReportJson(const ExportReport& report);
// {"deathHookCalled", "deathHookResult", "poolThreadsAfter", "memory", "suites",
//  "problems", "clean"}
Json shutdownJson(const ShutdownReport& report, const HostMemory& memory, const SuiteRegistry& suites);

}  // namespace kestrix::host::aftereffects
