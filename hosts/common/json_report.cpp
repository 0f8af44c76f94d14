/*
 * Turns the state of the host's memory, suites and file handles into JSON, and writes a report to
 * disk. The report functions only read, so they can be called repeatedly. runReport() joins the
 * separate parts with a flat list of problem lines drawn from the same sources.
 */
#include "hosts/common/json_report.h"

#include <fstream>

#include "sdk/win32/kestrix_faults.h"

namespace kestrix::host {

// Blocks, totals and misuse are read under separate locks, so they agree with each other only if
// no thread allocates meanwhile.
Json memoryReport(const HostMemory& memory) {
    Json out;
    Json blocks = Json::array();
    for (const BlockInfo& b : memory.outstanding()) {
        blocks.push_back({{"kind", blockKindName(b.kind)},
                          {"owner", b.owner},
                          {"description", b.description},
                          {"size", b.size},
                          {"locks", b.locks}});
    }
    const MemoryTotals t = memory.totals();
    out["outstanding"] = blocks;
    out["allocations"] = t.allocations;
    out["frees"] = t.frees;
    out["refusals"] = t.refusals;
    out["outstandingBytes"] = t.outstandingBytes;
    out["peakBytes"] = t.peakBytes;
    out["misuse"] = memory.misuse();
    return out;
}

namespace {

Json useList(const std::vector<SuiteUse>& uses) {
    Json list = Json::array();
    for (const SuiteUse& u : uses) {
        list.push_back({{"name", u.name},
                        {"version", u.version},
                        {"acquired", u.acquired},
                        {"released", u.released},
                        {"refused", u.refused}});
    }
    return list;
}

}  // namespace

Json suiteReport(const SuiteRegistry& suites) {
    Json out;
    out["used"] = useList(suites.uses());
    out["unreleased"] = useList(suites.unreleased());
    out["unknown"] = suites.unknownRequests();
    out["misuse"] = suites.misuse();
    return out;
}

Json fileHandleReport() {
    Json out;
    const int open = KestrixFiles_OpenHandleCount();
    Json paths = Json::array();
    for (int i = 0; i < open; ++i) {
        // The first call passes no buffer and takes the result as the length without the
        // terminator. For a length of 5, the string gets 6 bytes and is then cut back to 5.
        int n = KestrixFiles_OpenHandlePath(i, nullptr, 0);
        // A negative length ends the list, so "paths" can hold fewer entries than "open" says.
        if (n < 0) break;
        std::string path(static_cast<size_t>(n) + 1, '\0');
        KestrixFiles_OpenHandlePath(i, path.data(), path.size());
        path.resize(static_cast<size_t>(n));
        paths.push_back(path);
    }
    out["open"] = open;
    out["paths"] = paths;
    return out;
}

// A null `suites` skips the suite checks. A handle that is both leaked and locked gives two lines,
// one from each check.
std::vector<std::string> endOfRunProblems(const HostMemory& memory, const SuiteRegistry* suites,
                                          int handlesAtStart) {
    std::vector<std::string> problems;
    for (const BlockInfo& b : memory.outstanding()) {
        problems.push_back("leaked " + std::string(blockKindName(b.kind)) + " of " + std::to_string(b.size) +
                           " bytes owned by " + b.owner + (b.description.empty() ? "" : " (" + b.description + ")"));
    }
    for (std::string& locked : memory.lockedHandles()) problems.push_back(std::move(locked));
    for (const std::string& m : memory.misuse()) problems.push_back("memory: " + m);
    if (suites) {
        for (const SuiteUse& u : suites->unreleased()) {
            problems.push_back("suite \"" + u.name + "\" version " + std::to_string(u.version) + " acquired " +
                               std::to_string(u.acquired) + " times, released " + std::to_string(u.released));
        }
        for (const std::string& m : suites->misuse()) problems.push_back("suites: " + m);
    }
    const int open = KestrixFiles_OpenHandleCount();
    // Only handles beyond the starting count are reported: 5 open after 3 at the start gives 2.
    // Ending with fewer is no problem.
    if (open > handlesAtStart)
        problems.push_back(std::to_string(open - handlesAtStart) + " file handle(s) left open");
    return problems;
}

Json runReport(const HostMemory& memory, const SuiteRegistry* suites, int handlesAtStart) {
    Json out;
    out["memory"] = memoryReport(memory);
    // Without a registry the "suites" key is absent, not null.
    if (suites) out["suites"] = suiteReport(*suites);
    out["files"] = fileHandleReport();
    out["problems"] = endOfRunProblems(memory, suites, handlesAtStart);
    return out;
}

// Gives two lowercase digits per byte, high half first: 0xA5 becomes "a5". No bytes give an empty
// string.
std::string hexText(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

bool writeJson(const std::string& path, const Json& report, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << report.dump(2) << "\n";
    // Closing flushes the buffer, so a late write error shows only after this; the check must
    // follow it. A failed open ends in the same check.
    out.close();
    if (!out) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace kestrix::host
