// The exporter side of the simulated Premiere: one selector per call, with the
// host's checks, and the whole export of frames.
#include <algorithm>
#include <cstring>

#include "hosts/common/host_error.h"
#include "hosts/premiere/premiere_host.h"
#include "hosts/premiere/premiere_suites.h"
#include "hosts/premiere/record_text.h"
#include "sdk/premiere/exporter_entry.h"
#include "sdk/premiere/exporter_export_record.h"
#include "sdk/premiere/exporter_instance_record.h"
#include "sdk/premiere/exporter_param_records.h"
#include "sdk/premiere/exporter_results.h"
#include "sdk/win32/kestrix_faults.h"

namespace kestrix::host::premiere {

namespace {

// The newest block serial, so that blocks made later can be told apart.
uint64_t lastSerial(const HostMemory& memory) {
    // Stays 0 when nothing is outstanding.
    uint64_t serial = 0;
    for (const BlockInfo& b : memory.outstanding()) serial = std::max(serial, b.serial);
    return serial;
}

}  // namespace

// A description is kept in exporter_ only after success, but out receives the record either way.
// exporterStarted_ follows the latest result, so a failed call lets exportFrames() try startup
// again.
prMALError PremiereHost::startupExporter(ExporterDescription* out) {
    exExporterInfoRec record{};
    const prMALError result = exporterCall("exSelStartup", exSelStartup, &record);
    ExporterDescription d;
    d.record = record;
    if (result == exportReturn_ErrNone) {
        // The texts are fixed-size arrays filled by the plug-in, so the reader gets their capacity
        // and a missing terminator becomes a problem.
        if (!terminatedText(record.fileTypeName, kPrMaxFileTypeName, d.fileTypeName))
            problem("exSelStartup: fileTypeName is not terminated");
        if (!terminatedText(record.fileTypeDefaultExtension, kPrMaxFileTypeName, d.defaultExtension))
            problem("exSelStartup: fileTypeDefaultExtension is not terminated");
        exporter_ = d;
    }
    exporterStarted_ = result == exportReturn_ErrNone;
    if (out) *out = d;
    return result;
}

prMALError PremiereHost::beginInstance() {
    if (instanceBegun_) throw HostError("an export instance is begun already");
    exExporterInstanceRec record{};
    record.exporterPluginID = exporterID();
    // Falls back to the file type from the plug-in's resource when startup reported none.
    record.fileType = exporter_.record.fileType ? exporter_.record.fileType : resource_.fileType;
    const prMALError result = exporterCall("exSelBeginInstance", exSelBeginInstance, &record);
    if (result == exportReturn_ErrNone) {
        instanceBegun_ = true;
        // The plug-in's private data is kept untouched and handed back in the record of the later
        // selectors.
        instanceData_ = record.privateData;
    } else if (record.privateData) {
        // After a failed begin the data is not kept, so no later call could give it back to the
        // plug-in to free.
        problem("exSelBeginInstance failed and left private data");
    }
    return result;
}

prMALError PremiereHost::endInstance() {
    exExporterInstanceRec record{};
    record.exporterPluginID = exporterID();
    record.fileType = exporter_.record.fileType ? exporter_.record.fileType : resource_.fileType;
    record.privateData = instanceData_;
    const prMALError result = exporterCall("exSelEndInstance", exSelEndInstance, &record);
    // The instance is forgotten whatever the plug-in answered, so exportFrames() does not end it
    // twice and a new one can begin.
    instanceBegun_ = false;
    instanceData_ = nullptr;
    return result;
}

void PremiereHost::setSource(const SourceInfo& source) { source_ = source; }

prMALError PremiereHost::generateDefaultParams() {
    // The plug-in adds its parameters during the call, so those of an earlier run must go first.
    suites_->params.clear();
    exGenerateDefaultParamRec record{exporterID(), instanceData_, exporter_.record.fileType};
    return exporterCall("exSelGenerateDefaultParams", exSelGenerateDefaultParams, &record);
}

prMALError PremiereHost::postProcessParams() {
    exPostProcessParamsRec record{exporterID(), instanceData_, exporter_.record.fileType, 1, 0};
    return exporterCall("exSelPostProcessParams", exSelPostProcessParams, &record);
}

// Returns false when the host itself rejects the change, with the reason in why; the plug-in is
// then not called and the old value stays. True means the value was stored and the plug-in told,
// and its own answer is in result, which may still be an error.
bool PremiereHost::setParam(const std::string& identifier, const exOneParamValueRec& value, prMALError* result,
                            std::string* why, int32_t multiGroup) {
    Param* param = suites_->params.find(identifier, multiGroup);
    if (!param) {
        if (why) *why = "no parameter " + identifier + " in multi-group " + std::to_string(multiGroup);
        return false;
    }
    if (!ParamStore::userMayChoose(*param, value, why)) return false;
    // An identifier of exactly the maximum length is refused too, because the copy below also
    // writes the terminator. The check comes before the store so that a refusal changes nothing.
    if (identifier.size() >= kPrMaxParamIdentifier) {
        if (why) *why = identifier + ": the identifier does not fit the record";
        return false;
    }
    // Stored before the call, so the store already holds the new value while the plug-in reacts to
    // it.
    param->values.value = value;
    exParamChangedRec record{};
    record.exporterPluginID = exporterID();
    record.privateData = instanceData_;
    record.fileType = exporter_.record.fileType;
    record.exportVideo = 1;
    record.multiGroupIndex = multiGroup;
    std::memcpy(record.changedParamIdentifier, identifier.c_str(), identifier.size() + 1);
    const prMALError r = exporterCall("exSelValidateParamChanged", exSelValidateParamChanged, &record);
    if (result) *result = r;
    return true;
}

// Sets a value without asking userMayChoose() or telling the plug-in, unlike setParam().
// exportFrames() uses it for settings restored from storage.
bool PremiereHost::storeParam(const std::string& identifier, const exOneParamValueRec& value, int32_t multiGroup) {
    Param* param = suites_->params.find(identifier, multiGroup);
    if (!param) return false;
    param->values.value = value;
    return true;
}

prMALError PremiereHost::paramSummary(ParamSummary* out) {
    exParamSummaryRec record{};
    record.exporterPluginID = exporterID();
    record.privateData = instanceData_;
    record.exportVideo = 1;
    const prMALError result = exporterCall("exSelGetParamSummary", exSelGetParamSummary, &record);
    ParamSummary s;
    const struct {
        const prUTF16Char* line;
        std::string* text;
        const char* name;
    } lines[] = {{record.videoSummary, &s.video, "videoSummary"},
                 {record.audioSummary, &s.audio, "audioSummary"},
                 {record.bitrateSummary, &s.bitrate, "bitrateSummary"}};
    // The lines are read even after an error. The record starts zeroed, so a line the plug-in left
    // alone is still terminated.
    for (const auto& l : lines)
        if (!terminatedText(l.line, kPrMaxSummaryLine, *l.text))
            problem(std::string("exSelGetParamSummary: ") + l.name + " is not terminated");
    if (out) *out = s;
    return result;
}

prMALError PremiereHost::queryOutputSettings(bool video, exQueryOutputSettingsRec* out) {
    exQueryOutputSettingsRec record{};
    record.exporterPluginID = exporterID();
    record.privateData = instanceData_;
    record.inExportVideo = video ? 1 : 0;
    const prMALError result = exporterCall("exSelQueryOutputSettings", exSelQueryOutputSettings, &record);
    if (out) *out = record;
    return result;
}

prMALError PremiereHost::queryStillSequence(exQueryStillSequenceRec* out) {
    exQueryStillSequenceRec record{};
    record.exporterPluginID = exporterID();
    record.privateData = instanceData_;
    // The exported size comes from the plug-in's own parameters where they exist; otherwise the
    // source's size stands in.
    const Param* width = params().find(ADBEVideoWidth);
    const Param* height = params().find(ADBEVideoHeight);
    record.exportWidth = width ? width->values.value.intValue : source_.width;
    record.exportHeight = height ? height->values.value.intValue : source_.height;
    const prMALError result = exporterCall("exSelQueryStillSequence", exSelQueryStillSequence, &record);
    if (out) *out = record;
    return result;
}

prMALError PremiereHost::validateOutputSettings() {
    exValidateOutputSettingsRec record{exporterID(), instanceData_};
    return exporterCall("exSelValidateOutputSettings", exSelValidateOutputSettings, &record);
}

// Exports one frame and finds leaks by comparison: it notes which frames, renderers and memory
// blocks exist before the call and reports the new ones that remain after it. Leaked frames and
// renderers are then released. Everything noted goes into out when given, while the return value
// is the plug-in's result alone.
prMALError PremiereHost::exportFrame(PrTime time, const std::string& path, ExportedFile* out,
                                     const ExportCallOptions& options) {
    const Param* fps = params().find(ADBEVideoFPS);
    // The frame's length is the exporter's frame rate parameter if positive, else the source's
    // frame length, else 1/24 second.
    const PrTime sourceTicks = source_.frameTicks > 0 ? source_.frameTicks : settings_.ticksPerSecond / 24;
    const PrTime frameTicks = fps && fps->values.value.timeValue > 0 ? fps->values.value.timeValue : sourceTicks;

    ExportFiles& files = suites_->files;
    const csSDK_FileObject object = files.add(path);
    // Pulls in findings still waiting in the suites before counting, so that they are not charged
    // to this frame.
    gatherProblems();
    const size_t problemsBefore = problems_.size();
    const size_t rendersBefore = suites_->renderer.requests().size();
    const std::vector<PPixHand> framesBefore = suites_->frames.live();
    const std::vector<uint32_t> renderersBefore = suites_->renderer.liveRenderers();
    const uint64_t serialBefore = lastSerial(memory_);

    exDoExportRec record{};
    record.exporterPluginID = exporterID();
    record.privateData = instanceData_;
    record.fileType = exporter_.record.fileType;
    record.exportVideo = options.exportVideo ? 1 : 0;
    record.startTime = time;
    record.endTime = time + frameTicks;
    record.fileObject = object;
    record.maximumRenderQuality = options.maximumRenderQuality ? 1 : 0;
    // A negative diskSpace means no limit. The limit surrounds only this call, and -1 lifts it
    // again so that later writes are unaffected.
    if (faults_.diskSpace >= 0) KestrixFaults_LimitWrites(faults_.diskSpace);
    const prMALError result = exporterCall("exSelExport", exSelExport, &record);
    if (faults_.diskSpace >= 0) KestrixFaults_LimitWrites(-1);

    // Closing here also keeps a forgotten handle from lasting beyond this frame.
    if (files.closeLeftOpen(object)) problem("exSelExport left its output file open");
    for (PPixHand frame : suites_->frames.live()) {
        if (std::find(framesBefore.begin(), framesBefore.end(), frame) != framesBefore.end()) continue;
        // The creator is looked up for the message before the frame is disposed of.
        problem("exSelExport did not dispose of a frame made by " + suites_->frames.creator(frame));
        suites_->frames.dispose(frame);
    }
    for (uint32_t renderer : suites_->renderer.liveRenderers()) {
        if (std::find(renderersBefore.begin(), renderersBefore.end(), renderer) != renderersBefore.end()) continue;
        problem("exSelExport did not release video renderer " + std::to_string(renderer));
        // The leak is already reported, so the text from release() is dropped.
        std::string ignored;
        suites_->renderer.release(exporterID(), renderer, ignored);
    }
    size_t leftBytes = 0;
    // Counts only the plug-in's blocks made during the call. If serials 3 and 7 were outstanding
    // before and a 64-byte block with serial 9 remains after, 64 bytes are reported.
    for (const BlockInfo& b : memory_.outstanding())
        if (b.serial > serialBefore && b.owner == kPluginOwner) leftBytes += b.size;
    if (leftBytes) problem("exSelExport left " + std::to_string(leftBytes) + " bytes allocated");
    const ExportFileUse* use = files.use(object);
    // Both an output that was not opened and one opened twice are reported, but only after a
    // successful video export.
    if (result == exportReturn_ErrNone && options.exportVideo && use->opens != 1)
        problem("exSelExport succeeded with its output opened " + std::to_string(use->opens) + " times");

    if (out) {
        out->time = time;
        out->path = path;
        out->result = result;
        out->file = *use;
        const std::vector<RenderRequest>& requests = suites_->renderer.requests();
        // The request list grows across frames, so this frame's renders start at the size noted
        // before the call.
        out->renders.assign(requests.begin() + long(rendersBefore), requests.end());
        // Collects what the suites noted during the call, so that the slice below includes it.
        gatherProblems();
        out->problems.assign(problems_.begin() + long(problemsBefore), problems_.end());
    }
    return result;
}

// Runs a whole job: load the pictures, start the exporter, begin an instance, set up the
// parameters, validate, then export frame by frame. All returns go through finish(), directly or
// by way of fail(), so the instance is ended and the report completed on early failures too.
ExportReport PremiereHost::exportFrames(const ExportJob& job) {
    ExportReport report;
    const size_t callsBefore = calls_.size();
    std::vector<std::string> problems;
    takeProblems();  // earlier findings belong to earlier runs
    auto finish = [&]() -> ExportReport& {
        // Ending the instance comes first, so that its call and any problems it causes are still
        // part of the report below.
        if (instanceBegun_) endInstance();
        report.calls.assign(calls_.begin() + long(callsBefore), calls_.end());
        // Only the first multi-group's parameters are reported.
        if (!params().multiGroups().empty()) report.params = params().multiGroups().front().params;
        for (std::string& p : takeProblems()) problems.push_back(std::move(p));
        for (std::string& p : endOfRunProblems()) problems.push_back(std::move(p));
        report.problems = problems;
        report.accounting = accounting();
        // Success needs no problems at all, the full number of files and a good result for each
        // one. A leak alone is therefore enough to fail an otherwise complete export.
        report.exported = problems.empty() && !report.files.empty() &&
                          report.files.size() == size_t(std::max(job.frameCount, 1)) &&
                          std::all_of(report.files.begin(), report.files.end(),
                                      [](const ExportedFile& f) { return f.result == exportReturn_ErrNone; });
        return report;
    };
    auto fail = [&](const std::string& why) -> ExportReport& {
        problems.push_back(why);
        return finish();
    };

    std::vector<kestrix::png::Image> pictures;
    for (const std::string& path : job.pictures) {
        kestrix::png::Image picture;
        std::string error;
        if (!kestrix::png::read(path, picture, &error)) return fail(error);
        pictures.push_back(std::move(picture));
    }
    if (pictures.empty()) return fail("an export needs at least one picture");
    SourceInfo source = job.source;
    // The size is replaced as a whole: a source of 1920 by 0 takes both dimensions from the first
    // picture.
    if (!source.width || !source.height) {
        source.width = int32_t(pictures.front().width);
        source.height = int32_t(pictures.front().height);
    }
    setSource(source);
    setPictures(std::move(pictures));
    // Without a '#', numberedPath() returns the same path for each frame, and each would overwrite
    // the one before.
    if (job.frameCount > 1 && job.output.find('#') == std::string::npos)
        return fail("several frames need an output pattern with '#' for the frame number");

    prMALError r = exportReturn_ErrNone;
    // Startup is skipped when an earlier run already did it; its description is then reused from
    // exporter_.
    if (!exporterStarted_ && (r = startupExporter()) != exportReturn_ErrNone)
        return fail("exSelStartup refused: " + std::to_string(r));
    report.exporter = exporter_;
    if ((r = beginInstance()) != exportReturn_ErrNone) return fail("exSelBeginInstance failed: " + std::to_string(r));
    if ((r = generateDefaultParams()) != exportReturn_ErrNone)
        return fail("exSelGenerateDefaultParams failed: " + std::to_string(r));
    if ((r = postProcessParams()) != exportReturn_ErrNone) return fail("exSelPostProcessParams failed: " + std::to_string(r));

    // Restored values replace the defaults before the user's settings are applied, so the latter
    // win for the same parameter.
    for (const auto& stored : job.storedSettings)
        if (!storeParam(stored.first, stored.second)) return fail("no parameter " + stored.first);
    // Records the reason separately as well, so a caller can tell a refused setting from other
    // failures.
    auto refuse = [&](const std::string& why) -> ExportReport& {
        report.refusedSetting = why;
        return fail(why);
    };
    std::vector<std::pair<std::string, exOneParamValueRec>> settings = job.settings;
    // The texts are all converted before any setting is applied, so a bad one stops the run before
    // the plug-in hears of a change. They are appended after job.settings and so override a value
    // given there for the same parameter.
    for (const auto& text : job.settingTexts) {
        const Param* param = params().find(text.first);
        exOneParamValueRec value{};
        std::string why;
        if (!param) return refuse("no parameter " + text.first);
        if (!valueFromText(*param, text.second, &value, &why)) return refuse(why);
        settings.emplace_back(text.first, value);
    }
    for (const auto& setting : settings) {
        std::string why;
        prMALError changed = 0;
        if (!setParam(setting.first, setting.second, &changed, &why)) return refuse(why);
        // Here the host accepted the value but the plug-in did not, which is a failure rather than
        // a refused setting.
        if (changed != exportReturn_ErrNone)
            return fail("exSelValidateParamChanged for " + setting.first + " failed: " + std::to_string(changed));
    }
    // The results of these three queries do not stop the run; only the validation that follows
    // can.
    paramSummary(&report.summary);
    queryOutputSettings(true, &report.outputSettings);
    queryStillSequence(&report.stillSequence);
    if ((r = validateOutputSettings()) != exportReturn_ErrNone)
        return fail("exSelValidateOutputSettings refused the settings: " + std::to_string(r));

    // The frame length in ticks: the plug-in's still sequence answer first, then the source's,
    // then 1/24 second.
    const PrTime ticks = report.stillSequence.outFrameRate > 0 ? report.stillSequence.outFrameRate
                         : source.frameTicks > 0                ? source.frameTicks
                                                                : settings_.ticksPerSecond / 24;
    for (int32_t i = 0; i < std::max(job.frameCount, 1); ++i) {
        ExportedFile exported;
        // Numbers count frames from time zero, not from the start of the job. With 100 ticks per
        // frame and a start at 1000, the first two files are numbered 10 and 11, for the times
        // 1000 and 1100.
        exported.number = job.startTime / ticks + i;
        const PrTime time = job.startTime + PrTime(i) * ticks;
        exportFrame(time, numberedPath(job.output, exported.number), &exported, job.options);
        const bool failed = exported.result != exportReturn_ErrNone;
        // The failed frame is stored before the loop ends, so the report shows its result.
        report.files.push_back(std::move(exported));
        if (failed) break;
    }
    return finish();
}

}  // namespace kestrix::host::premiere
