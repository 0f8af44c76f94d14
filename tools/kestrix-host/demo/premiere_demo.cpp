/*
 * Prints one export report and the reports of its imported frames as a table, pairing them by file
 * name. The export report is read first, because its time codes fill the "written" column of the
 * later rows; if it cannot be read, the table ends there with 1. An unreadable import report costs
 * its own row and counts as a failure.
 */
#include "premiere_demo.h"

#include <cstdio>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

namespace kestrix::demo {

namespace {

// False for a missing file as well as for malformed JSON: parsing throws in both cases.
bool readReport(const std::string& file, nlohmann::json& j) {
    std::ifstream in(file);
    try {
        in >> j;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::string baseName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Anything that is not a string, null included, becomes `none`.
std::string textOr(const nlohmann::json& v, const char* none) { return v.is_string() ? v.get<std::string>() : none; }

}  // namespace

int premiereSummary(const std::string& exportFile, const std::vector<std::string>& importFiles) {
    nlohmann::json e;
    if (!readReport(exportFile, e)) {
        std::printf("%s (no report)\n", exportFile.c_str());
        return 1;
    }
    int failures = e.value("exported", false) ? 0 : 1;
    const nlohmann::json& summary = e["summary"];
    std::printf("export: %s | %s | %lld kbit/s, %zu frames %s\n", textOr(summary["video"], "").c_str(),
                textOr(summary["bitrate"], "").c_str(), e["outputSettings"].value("bitrate", 0LL), e["files"].size(),
                failures ? "FAILED" : "exported");
    // Keyed by the name without its folder, so an import report may give another path to the same
    // frame. If two exported files share a name, the later one's time code stays.
    std::map<std::string, std::string> writtenCodes;
    for (const auto& f : e["files"]) writtenCodes[baseName(f.value("path", ""))] = textOr(f["timeCode"], "-");

    std::printf("%-22s %-12s %9s %-6s %5s %5s %-12s %-10s %-34s %s\n", "frame", "written", "size", "format", "depth",
                "alpha", "orgtime", "rate", "analysis", "result");
    for (const std::string& file : importFiles) {
        nlohmann::json j;
        if (!readReport(file, j)) {
            std::printf("%-22s (no report)\n", file.c_str());
            ++failures;
            continue;
        }
        const std::string frame = baseName(j.value("file", file));
        const nlohmann::json& info = j["info"];
        const nlohmann::json& time = j["timeInfo"];
        const bool ok = j.value("imported", false);
        failures += !ok;
        const std::string size = std::to_string(info.value("imageWidth", 0)) + "x" + std::to_string(info.value("imageHeight", 0));
        const std::string rate = std::to_string(time.value("orgScale", 0)) + "/" + std::to_string(time.value("orgSampleSize", 0));
        // count() is asked before operator[], which would otherwise add an empty entry for a frame
        // the export does not list; such a frame shows "-".
        std::printf("%-22s %-12s %9s %-6s %5d %5s %-12s %-10s %-34s %s\n", frame.c_str(),
                    writtenCodes.count(frame) ? writtenCodes[frame].c_str() : "-", size.c_str(),
                    textOr(info["subType"], "-").c_str(), info.value("depth", 0), info.value("alphaType", 0) == 1 ? "yes" : "no",
                    textOr(time["orgtime"], "-").c_str(), rate.c_str(), textOr(j["analysis"], "-").c_str(),
                    ok ? "imported" : "FAILED");
    }
    return failures ? 1 : 0;
}

}  // namespace kestrix::demo
