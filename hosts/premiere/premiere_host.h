// The simulated Premiere Pro: loads an importer and exporter library the way Premiere
// does (its IMPT resource, then the entry points xImportEntry and xSDKExport), calls
// it with real records and working suites, and checks what a host relies on: every
// block freed and no handle left locked, every suite released, every frame disposed
// and renderer released, no file handle left open, results as documented.
//
// The step calls (one selector each) return the plug-in's result and keep the
// host-side findings for takeProblems(); importFile and exportFrames run a whole
// import or export the way the application does and report everything.
//
// One host at a time: the suites carry no context, so they act on the host that is
// calling the plug-in. Calls come from one thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/host_memory.h"
#include "hosts/common/json_report.h"
#include "hosts/common/plugin_library.h"
#include "hosts/common/png_file.h"
#include "hosts/common/suite_registry.h"
#include "hosts/premiere/export_files.h"
#include "hosts/premiere/param_store.h"
#include "hosts/premiere/sequence_renderer.h"
#include "sdk/premiere/app_info_suite.h"
#include "sdk/premiere/exporter_info_record.h"
#include "sdk/premiere/exporter_query_records.h"
#include "sdk/premiere/import_file_access.h"
#include "sdk/premiere/import_file_info.h"
#include "sdk/premiere/import_info_record.h"
#include "sdk/premiere/import_source_video.h"
#include "sdk/premiere/pixel_formats.h"

namespace kestrix::host::premiere {

constexpr PrTime kDefaultTicksPerSecond = 254016000000;

struct HostSettings {
    // What the App Info Suite answers; kAppAfterEffects makes this host pass for After Effects.
    csSDK_uint32 applicationCode = kAppPremierePro;
    PrTime ticksPerSecond = kDefaultTicksPerSecond;
    // Bytes after each row's pixels in host frames, so that row bytes exceed width × pixel size.
    int32_t framePadding = 32;
};

struct SuiteName {
    std::string name;
    int32_t version = 0;
};

// Faults that hold until changed. Memory refusals are HostMemory's switches
// (memory().refuseNext, refuseAbove, refuseAfter); they cover the memory functions,
// the Memory Manager Suite and host frames alike.
struct HostFaults {
    std::vector<SuiteName> missingSuites;  // acquiring these is refused
    bool noBasicSuite = false;             // the standard parameters give no basic suite
    bool failCreatePPix = false;           // CreatePPix refuses
    bool failExportFileOpen = false;       // the Export File Suite's Open fails
    int64_t diskSpace = -1;                // bytes one export call may write before the disk is full; -1: no limit
    RenderFaults render;                   // the renderer's result code, a missing frame, a wrong pixel format
};

struct SelectorCall {
    std::string name;
    int32_t selector = 0;
    prMALError result = 0;
};

// The IMPT resource.
struct ImporterResource {
    csSDK_uint32 fileType = 0;
    std::vector<uint8_t> bytes;
};

// ---- importer ----

struct FormatDescription {
    csSDK_uint32 filetype = 0;
    int32_t flags = 0;
    bool canWriteTimecode = false;
    bool canWriteMetaData = false;
    std::string name;
    std::string shortName;
    std::vector<std::string> extensions;
};

struct TimeInfo {
    std::string orgtime;
    int32_t orgScale = 0;
    int32_t orgSampleSize = 0;
    std::string logcomment;
    std::string orgreel;
};

// A delivered frame in picture order (top row first; the host frame's last memory
// row is row 0 here), four values per pixel in memory order B, G, R, A: 0..255 for
// 'bgra', 0..32768 for 'Bgra'.
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    PrPixelFormat pixelFormat = 0;
    int32_t rowBytes = 0;
    uint32_t parNumerator = 0;
    uint32_t parDenominator = 0;
    std::vector<uint16_t> pixels;
    uint16_t at(int32_t x, int32_t y, int c) const { return pixels[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)]; }
};

struct FrameRequest {
    int32_t width = 0;
    int32_t height = 0;
    PrPixelFormat pixelFormat = PrPixelFormat_BGRA_4444_8u;
    std::vector<imFrameFormat> alsoAccepted;  // further formats, after the first
    PrTime time = 0;
};

struct AnalysisText {
    bool written = false;  // false: the buffer was left untouched
    std::string text;
};

using FileId = int;

struct ImportOptions {
    PrPixelFormat pixelFormat = 0;   // 0: the plug-in's first pixel format
    int32_t width = 0;               // 0: the preferred frame size (else the file's size)
    int32_t height = 0;
    int32_t analysisBufferSize = 256;
};

struct ImportReport {
    std::string file;
    bool imported = false;           // a frame was delivered and nothing went wrong
    std::vector<SelectorCall> calls;
    std::vector<FormatDescription> formats;
    bool hasInfo = false;
    imFileInfoRec8 info{};           // privatedata cleared
    std::vector<PrPixelFormat> pixelFormats;
    std::vector<std::pair<int32_t, int32_t>> preferredFrameSizes;
    prMALError timeInfoResult = 0;
    TimeInfo timeInfo;
    AnalysisText analysis;
    bool hasFrame = false;
    Frame frame;
    std::vector<std::string> problems;
    Json accounting;                 // runReport of the host at the end
};

// ---- exporter ----

struct ExporterDescription {
    exExporterInfoRec record{};
    std::string fileTypeName;
    std::string defaultExtension;
};

// What the Export Info Suite says of the source.
struct SourceInfo {
    int32_t width = 1920;
    int32_t height = 1080;
    PrTime frameTicks = 0;           // ticks per frame; 0: a second's ticks ÷ 24
    int32_t parNumerator = 1;
    int32_t parDenominator = 1;
    int32_t fieldType = prFieldsNone;
    PrTime duration = 0;
};

struct ParamSummary {
    std::string video;
    std::string audio;
    std::string bitrate;
};

struct ExportCallOptions {
    bool exportVideo = true;
    bool maximumRenderQuality = false;
};

// One exSelExport call.
struct ExportedFile {
    PrTime time = 0;
    int64_t number = 0;              // the frame number in the file name (exportFrames)
    std::string path;
    prMALError result = 0;
    ExportFileUse file;              // opens, closes, bytes, whether left open
    std::vector<RenderRequest> renders;
    std::vector<std::string> problems;
};

struct ExportJob {
    std::vector<std::string> pictures;  // PNG files; frame n renders picture n mod their count
    SourceInfo source{0, 0};            // width or height 0: the first picture's
    std::vector<std::pair<std::string, exOneParamValueRec>> settings;  // the user's changes, in order
    std::vector<std::pair<std::string, std::string>> settingTexts;     // the same as text (valueFromText), after them
    // Values as settings saved earlier bring them (storeParam: no checks, no call),
    // stored after post-processing and before the user's changes.
    std::vector<std::pair<std::string, exOneParamValueRec>> storedSettings;
    std::string output;                 // a path, or a pattern with '#' for the frame number
    PrTime startTime = 0;
    int32_t frameCount = 1;             // frames step by the still-sequence frame rate (else the source's)
    ExportCallOptions options;
};

struct ExportReport {
    bool exported = false;           // every frame written and nothing went wrong
    std::vector<SelectorCall> calls;
    ExporterDescription exporter;
    std::vector<Param> params;       // multi-group 0 after the settings
    ParamSummary summary;
    exQueryOutputSettingsRec outputSettings{};
    exQueryStillSequenceRec stillSequence{};
    std::vector<ExportedFile> files;
    std::vector<std::string> problems;
    std::string refusedSetting;      // why the settings refused one of the user's changes; empty: none was
    Json accounting;
};

class PremiereSuites;

class PremiereHost {
public:
    // Loads the library and reads its IMPT resource. Throws HostError when it has
    // none (or a malformed one) or does not export xImportEntry.
    explicit PremiereHost(const std::string& pluginPath, const HostSettings& settings = {});
    ~PremiereHost();  // shuts the importer down if it was started; closes files left open
    PremiereHost(const PremiereHost&) = delete;
    PremiereHost& operator=(const PremiereHost&) = delete;

    const ImporterResource& resource() const { return resource_; }
    bool hasExporter() const { return exporterEntry_ != nullptr; }
    const PluginLibrary& library() const { return library_; }
    const HostSettings& settings() const { return settings_; }
    void setTicksPerSecond(PrTime ticks) { settings_.ticksPerSecond = ticks; }
    void setApplicationCode(csSDK_uint32 code) { settings_.applicationCode = code; }
    HostFaults& faults() { return faults_; }
    HostMemory& memory() { return memory_; }
    SuiteRegistry& suites() { return registry_; }

    // Every selector called so far, and the host-side checks that failed since the last take.
    const std::vector<SelectorCall>& calls() const { return calls_; }
    std::vector<std::string> takeProblems();
    // The end-of-run checks (blocks left, locked handles, suites unreleased, frames not
    // disposed, renderers not released, file handles open) and the JSON accounting.
    std::vector<std::string> endOfRunProblems() const;
    Json accounting() const;

    // ---- importer: one selector each ----
    // The host's defaults for imInit's record (the plug-in changes what it sets).
    static imImportInfoRec importInfoDefaults();
    prMALError initImporter(imImportInfoRec* info = nullptr);
    prMALError shutdownImporter();
    prMALError supports8();
    prMALError indFormat(int32_t index, FormatDescription* out);
    // imOpenFile8 for a new file; *id names it in later calls (also when the open fails).
    prMALError openFile(const std::string& path, FileId* id, csSDK_int32 readWrite = kPrOpenRead);
    prMALError reopenFile(FileId id, csSDK_int32 readWrite = kPrOpenRead);  // after quietFile
    prMALError getInfo(FileId id, imFileInfoRec8* out);
    prMALError indPixelFormat(FileId id, int32_t index, PrPixelFormat* out);
    prMALError preferredFrameSize(FileId id, int32_t index, int32_t* width, int32_t* height);
    prMALError sourceVideo(FileId id, const FrameRequest& request, Frame* out);
    prMALError timeInfo(FileId id, TimeInfo* out);
    prMALError analysis(FileId id, int32_t bufferSize, AnalysisText* out);
    prMALError quietFile(FileId id);
    prMALError closeFile(FileId id);
    prMALError saveFile(const std::string& source, const std::string& destination, bool move);
    prMALError deleteFile(const std::string& path);
    // Any selector with the given parameters, for selectors this host never sends.
    prMALError callImporter(int32_t selector, void* param1, void* param2);
    // The file's open handle (kPrClosedFileRef when closed) and private data.
    imFileRef fileRef(FileId id) const;
    PrMemoryHandle privateData(FileId id) const;

    // The whole import of one file: init (once), formats, open, info, pixel formats,
    // frame sizes, time info, analysis, one frame, quiet and close.
    ImportReport importFile(const std::string& path, const ImportOptions& options = {});

    // ---- exporter: one selector each ----
    prMALError startupExporter(ExporterDescription* out = nullptr);
    prMALError beginInstance();
    prMALError endInstance();
    bool instanceBegun() const { return instanceBegun_; }
    // The source the Export Info Suite describes.
    void setSource(const SourceInfo& source);
    const SourceInfo& source() const { return source_; }
    // Clears the stored parameters, then exSelGenerateDefaultParams.
    prMALError generateDefaultParams();
    prMALError postProcessParams();
    // The user sets a parameter: refused (false, with `why`) when it is unknown,
    // disabled or hidden, or the value is not offered or out of range; else stored and
    // exSelValidateParamChanged called, its result in *result.
    bool setParam(const std::string& identifier, const exOneParamValueRec& value, prMALError* result = nullptr,
                  std::string* why = nullptr, int32_t multiGroup = 0);
    // Stores a value as settings saved earlier would bring it: no checks, no call.
    bool storeParam(const std::string& identifier, const exOneParamValueRec& value, int32_t multiGroup = 0);
    const ParamStore& params() const;
    prMALError paramSummary(ParamSummary* out);
    prMALError queryOutputSettings(bool video, exQueryOutputSettingsRec* out);
    prMALError queryStillSequence(exQueryStillSequenceRec* out);
    prMALError validateOutputSettings();
    // The pictures the sequence renders (frame n shows picture n mod count), and the
    // pixel aspect ratio of rendered frames (unset: the one asked for).
    void setPictures(std::vector<kestrix::png::Image> pictures);
    void setRenderedPixelAspect(std::optional<std::pair<uint32_t, uint32_t>> ratio);
    // exSelExport of the frame at `time` into a new file object for `path`.
    prMALError exportFrame(PrTime time, const std::string& path, ExportedFile* out = nullptr,
                           const ExportCallOptions& options = {});
    prMALError callExporter(int32_t selector, void* record);
    csSDK_uint32 exporterID() const;

    // The whole export: start-up (once), begin, defaults, post-processing, the
    // settings, summary, output settings, still sequence, validation, the frames, end.
    ExportReport exportFrames(const ExportJob& job);

private:
    struct ImportFile;
    prMALError importerCall(const char* name, int32_t selector, void* param1, void* param2);
    prMALError exporterCall(const char* name, int32_t selector, void* record);
    ImportFile& file(FileId id);
    const ImportFile& file(FileId id) const;
    void problem(const std::string& text);
    void gatherProblems();  // the suites' findings into problems_
    void checkPrivateData(ImportFile& f, PrMemoryHandle returned, const char* selector);
    void applyFaults();
    template <typename Entry, typename... Args>
    prMALError callEntry(Entry entry, const char* name, int32_t selector, Args... args);

    HostSettings settings_;
    HostFaults faults_;
    SourceInfo source_;
    HostMemory memory_;
    SuiteRegistry registry_;
    std::unique_ptr<PremiereSuites> suites_;
    PluginLibrary library_;
    ImporterResource resource_;
    void* importerEntry_ = nullptr;
    void* exporterEntry_ = nullptr;
    int handlesAtStart_ = 0;
    std::vector<SuiteName> switchedOff_;  // suites the faults made missing
    std::vector<SelectorCall> calls_;
    std::vector<std::string> problems_;
    std::map<FileId, std::unique_ptr<ImportFile>> files_;
    FileId nextFile_ = 1;
    bool importerStarted_ = false;
    bool exporterStarted_ = false;
    bool instanceBegun_ = false;
    void* instanceData_ = nullptr;
    ExporterDescription exporter_;
};

// Frames to files a person can look at: RGBA PNG, 8-bit for 'bgra', 16-bit for 'Bgra'
// (samples through fromHost16).
bool writeFramePng(const Frame& frame, const std::string& path, std::string& error);
// Frame pixels from a PNG as the renderer would deliver them (for comparisons).
Frame frameFromPicture(const kestrix::png::Image& picture, PrPixelFormat format, bool compositeOnBlack);

}  // namespace kestrix::host::premiere
