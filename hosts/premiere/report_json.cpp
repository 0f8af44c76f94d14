/*
 * Turns the finished import and export reports into JSON trees. Each of the two public functions
 * fills one object from the report it is given, with callsJson and pixelFormatText shared between
 * them and renderJson used on the export side for the frames each file asked for. Data flows one
 * way, from the report structs into the result, and nothing is kept between calls. List entries
 * keep the order of the vectors they come from. Pixel formats are spelled out as characters, while
 * aspect ratios and frame sizes become two-number arrays.
 */
#include "hosts/premiere/report_json.h"

#include "hosts/common/pipl_reader.h"

namespace kestrix::host::premiere {

namespace {

// Starts from an explicit array so that a report without calls still gives [] and a reader can
// loop over it without a test. Repeated calls to one selector stay separate entries, which keeps
// the call sequence readable from the output.
Json callsJson(const std::vector<SelectorCall>& calls) {
    Json out = Json::array();
    for (const SelectorCall& c : calls) out.push_back({{"name", c.name}, {"selector", c.selector}, {"result", c.result}});
    return out;
}

// Covers failed requests as well as successful ones, so "result" and "delivered" have to be read
// together: a zero result with an empty "delivered" means the call succeeded but handed over no
// frame.
Json renderJson(const RenderRequest& r) {
    Json formats = Json::array();
    // Keeps the order the plug-in listed its formats in, because the renderer picks the first one
    // it can produce; sorting here would hide why "delivered" came out as it did.
    for (PrPixelFormat f : r.pixelFormats) formats.push_back(pixelFormatText(f));
    return {{"time", r.time},
            {"rendererFrameRate", r.rendererFrameRate},
            {"pixelFormats", formats},
            {"width", r.width},
            {"height", r.height},
            {"pixelAspect", {r.parNumerator, r.parDenominator}},
            {"renderQuality", r.renderQuality},
            {"fieldType", r.fieldType},
            {"deinterlace", r.deinterlace},
            {"deinterlaceQuality", r.deinterlaceQuality},
            {"compositeOnBlack", r.compositeOnBlack},
            {"cacheFlags", r.cacheFlags},
            {"result", r.result},
            {"delivered", r.delivered ? pixelFormatText(r.delivered) : ""}};
}

}  // namespace

// Returns four characters whatever the value, zero bytes included. A format of 0 therefore gives
// four NUL characters and not an empty string, which is why renderJson tests "delivered" for zero
// before calling this.
std::string pixelFormatText(PrPixelFormat format) {
    std::string out;
    // Shifts by 0, 8, 16 and 24 bits, so the lowest byte comes out first. 0x61726762 gives 0x62,
    // 0x67, 0x72, 0x61, which reads "bgra".
    for (int i = 0; i < 4; ++i) out += static_cast<char>((format >> (8 * i)) & 0xFF);
    return out;
}

// The set of keys depends on how far the import got: "info" is present only with hasInfo and
// "frame" only with hasFrame, while the lists and "timeInfo" are written for every report. Readers
// must test for the two optional keys.
Json importReportJson(const ImportReport& r) {
    Json out;
    out["file"] = r.file;
    out["imported"] = r.imported;
    out["calls"] = callsJson(r.calls);
    Json formats = Json::array();
    for (const FormatDescription& f : r.formats)
        formats.push_back({{"filetype", fourCCText(int32_t(f.filetype))},
                           {"flags", f.flags},
                           {"name", f.name},
                           {"shortName", f.shortName},
                           {"extensions", f.extensions},
                           {"canWriteTimecode", f.canWriteTimecode},
                           {"canWriteMetaData", f.canWriteMetaData}});
    out["formats"] = formats;
    if (r.hasInfo) {
        // The image fields sit one level down in the record, but the output is flat: they share
        // the "info" object with fields of the outer record such as vidScale and accessModes, so a
        // new key must not clash with either group.
        const imImageInfoRec& v = r.info.vidInfo;
        out["info"] = {{"hasVideo", r.info.hasVideo},
                       {"hasAudio", r.info.hasAudio},
                       {"imageWidth", v.imageWidth},
                       {"imageHeight", v.imageHeight},
                       {"depth", v.depth},
                       {"subType", pixelFormatText(v.subType)},
                       {"fieldType", v.fieldType},
                       {"alphaType", v.alphaType},
                       {"isStill", v.isStill},
                       {"noDuration", v.noDuration},
                       {"pixelAspect", {v.pixelAspectNum, v.pixelAspectDen}},
                       {"supportsAsyncIO", v.supportsAsyncIO},
                       {"supportsGetSourceVideo", v.supportsGetSourceVideo},
                       {"hasPulldown", v.hasPulldown},
                       {"interpretationUncertain", v.interpretationUncertain},
                       {"vidScale", r.info.vidScale},
                       {"vidSampleSize", r.info.vidSampleSize},
                       {"accessModes", r.info.accessModes},
                       {"hasDataRate", r.info.hasDataRate}};
    }
    Json pixelFormats = Json::array();
    for (PrPixelFormat f : r.pixelFormats) pixelFormats.push_back(pixelFormatText(f));
    out["pixelFormats"] = pixelFormats;
    Json sizes = Json::array();
    // Each size becomes a two-element array in pair order, so a pair of 1920 and 1080 is written
    // as [1920, 1080].
    for (const auto& s : r.preferredFrameSizes) sizes.push_back({s.first, s.second});
    out["preferredFrameSizes"] = sizes;
    // Written even when the time request failed. "result" says whether the remaining values are an
    // answer or just what the record held.
    out["timeInfo"] = {{"result", r.timeInfoResult},
                       {"orgtime", r.timeInfo.orgtime},
                       {"orgScale", r.timeInfo.orgScale},
                       {"orgSampleSize", r.timeInfo.orgSampleSize},
                       {"logcomment", r.timeInfo.logcomment},
                       {"orgreel", r.timeInfo.orgreel}};
    // null means that no analysis was written, which keeps it apart from an analysis that was
    // written but is empty text. Both branches are wrapped in Json because text and nullptr have
    // no common type for the conditional.
    out["analysis"] = r.analysis.written ? Json(r.analysis.text) : Json(nullptr);
    if (r.hasFrame) {
        out["frame"] = {{"width", r.frame.width},
                        {"height", r.frame.height},
                        {"pixelFormat", pixelFormatText(r.frame.pixelFormat)},
                        {"rowBytes", r.frame.rowBytes},
                        {"pixelAspect", {r.frame.parNumerator, r.frame.parDenominator}}};
    }
    out["problems"] = r.problems;
    out["accounting"] = r.accounting;
    return out;
}

// Unlike the import form, every top-level key is written for every report, including a failed
// export, so a reader checks "exported" and "problems" and not whether a key exists.
Json exportReportJson(const ExportReport& r) {
    Json out;
    out["exported"] = r.exported;
    out["calls"] = callsJson(r.calls);
    const exExporterInfoRec& e = r.exporter.record;
    // The two codes here go through fourCCText, not pixelFormatText, which is kept for pixel
    // formats.
    out["exporter"] = {{"fileType", fourCCText(int32_t(e.fileType))},
                       {"fileTypeName", r.exporter.fileTypeName},
                       {"fileTypeDefaultExtension", r.exporter.defaultExtension},
                       {"classID", fourCCText(int32_t(e.classID))},
                       {"wantsNoProgressBar", e.wantsNoProgressBar},
                       {"hideInUI", e.hideInUI},
                       {"doesNotSupportAudioOnly", e.doesNotSupportAudioOnly},
                       {"canExportVideo", e.canExportVideo},
                       {"canExportAudio", e.canExportAudio},
                       {"singleFrameOnly", e.singleFrameOnly},
                       {"interfaceVersion", e.interfaceVersion},
                       {"isCacheable", e.isCacheable}};
    Json params = Json::array();
    for (const Param& p : r.params) {
        Json values = Json::array();
        // valueText receives the parameter together with the value. The choices, the current value
        // and both ends of the range all take this same route, so their texts can be compared with
        // one another.
        for (const ConstrainedValue& c : p.constrained) values.push_back({{"value", valueText(p, c.value)}, {"label", c.label}});
        // "range" is a two-element array, minimum first. The disabled and hidden flags are
        // compared with 0 so that they appear as true or false, not as numbers.
        params.push_back({{"identifier", p.identifier},
                          {"group", p.group},
                          {"name", p.name},
                          {"type", p.type},
                          {"value", valueText(p, p.values.value)},
                          {"range", {valueText(p, p.values.rangeMin), valueText(p, p.values.rangeMax)}},
                          {"disabled", p.values.disabled != 0},
                          {"hidden", p.values.hidden != 0},
                          {"values", values}});
    }
    out["params"] = params;
    out["summary"] = {{"video", r.summary.video}, {"audio", r.summary.audio}, {"bitrate", r.summary.bitrate}};
    const exQueryOutputSettingsRec& o = r.outputSettings;
    out["outputSettings"] = {{"width", o.outVideoWidth},
                             {"height", o.outVideoHeight},
                             {"frameRate", o.outVideoFrameRate},
                             {"pixelAspect", {o.outVideoAspectNum, o.outVideoAspectDen}},
                             {"fieldType", o.outVideoFieldType},
                             {"bitrate", o.outBitratePerSecond}};
    out["stillSequence"] = {{"isStillSequence", r.stillSequence.outIsStillSequence},
                            {"frameRate", r.stillSequence.outFrameRate}};
    Json files = Json::array();
    for (const ExportedFile& f : r.files) {
        // Created anew for each file, so a file lists just its own frame requests and one without
        // any gets [].
        Json renders = Json::array();
        for (const RenderRequest& q : f.renders) renders.push_back(renderJson(q));
        files.push_back({{"time", f.time},
                         {"number", f.number},
                         {"path", f.path},
                         {"result", f.result},
                         {"bytes", f.file.bytesWritten},
                         {"renders", renders},
                         {"problems", f.problems}});
    }
    out["files"] = files;
    // These are the problems of the export as a whole; those tied to a single file stay in that
    // file's entry above and are not repeated here.
    out["problems"] = r.problems;
    out["accounting"] = r.accounting;
    return out;
}

}  // namespace kestrix::host::premiere
