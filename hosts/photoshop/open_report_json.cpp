/*
 * Copies an open report into a JSON object field by field; the object keeps insertion order, so
 * the order of the assignments is the order of the keys in the output.
 */
#include "hosts/photoshop/open_report_json.h"

namespace kestrix::host::photoshop {

Json openReportJson(const OpenReport& report) {
    const Document& d = report.document;
    Json j;
    j["file"] = report.file;
    j["opened"] = report.opened;
    // Starting from an explicit array makes an empty list print as [] rather than null.
    Json selectors = Json::array();
    for (const SelectorResult& s : report.selectors)
        selectors.push_back({{"name", s.name}, {"selector", s.selector}, {"result", s.result}});
    j["selectors"] = selectors;
    j["width"] = d.width;
    j["height"] = d.height;
    j["depth"] = d.depth;
    j["imageMode"] = d.imageMode;
    j["planes"] = d.planes;
    j["transparencyPlane"] = d.transparencyPlane;
    j["transparencyMatting"] = d.transparencyMatting;
    Json bands = Json::array();
    for (const auto& [first, last] : report.bands) bands.push_back({first, last});
    j["bands"] = bands;
    Json progress = Json::array();
    for (const auto& [done, total] : report.progress) progress.push_back({done, total});
    j["progress"] = progress;
    // Null means that the document has no revert info, while present but empty data gives an empty
    // string. Bytes 0A FF become "0aff".
    j["revertInfo"] = d.hasRevertInfo ? Json(hexText(d.revertInfo)) : Json(nullptr);
    // Just the length of the XMP is reported, with null for none and 0 for an empty packet.
    j["xmpLength"] = d.hasXmp ? Json(d.xmp.size()) : Json(nullptr);
    Json unreleased = Json::array();
    // The counts in each SuiteUse are dropped; name and version identify the suite.
    for (const SuiteUse& u : report.suitesUnreleased) unreleased.push_back({{"name", u.name}, {"version", u.version}});
    j["accounting"] = {{"handlesOutstanding", report.handlesOutstanding},
                       {"buffersOutstanding", report.buffersOutstanding},
                       {"handlesLeftLocked", report.handlesLeftLocked},
                       {"suitesUnreleased", unreleased},
                       {"fileHandlesLeftOpen", report.fileHandlesLeftOpen},
                       {"dataLeftNull", report.dataLeftNull}};
    j["problems"] = report.problems;
    return j;
}

}  // namespace kestrix::host::photoshop
