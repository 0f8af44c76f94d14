// The JSON report of a host run, and the end-of-run checks a host relies on:
// every block freed and no handle left locked, every suite released, no file
// handle left open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosts/common/host_memory.h"
#include "hosts/common/suite_registry.h"

namespace kestrix::host {

using Json = nlohmann::ordered_json;

// {"outstanding": [{kind, owner, description, size, locks}...], "allocations", "frees",
//  "refusals", "outstandingBytes", "peakBytes", "misuse": [...]}
Json memoryReport(const HostMemory& memory);
// {"used": [{name, version, acquired, released, refused}...], "unreleased": [...],
//  "unknown": [...], "misuse": [...]}
Json suiteReport(const SuiteRegistry& suites);
// {"open": n, "paths": [...]}: the stand-in's file handles still open.
Json fileHandleReport();

// One line per problem found at the end of a run; empty when the run was clean.
// `handlesAtStart` is KestrixFiles_OpenHandleCount() before the run.
std::vector<std::string> endOfRunProblems(const HostMemory& memory, const SuiteRegistry* suites,
                                          int handlesAtStart);

// {"memory": ..., "suites": ..., "files": ..., "problems": [...]}: the accounting
// of a whole run; `suites` may be null.
Json runReport(const HostMemory& memory, const SuiteRegistry* suites, int handlesAtStart);

// Bytes as lower-case hexadecimal digits, two per byte.
std::string hexText(const std::vector<uint8_t>& bytes);

// Writes the report, pretty-printed, with a final line feed. False on failure.
bool writeJson(const std::string& path, const Json& report, std::string* error = nullptr);

}  // namespace kestrix::host
