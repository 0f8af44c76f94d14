// A small importer and exporter for the simulated Premiere's own tests: it uses
// every suite the host offers in the plainest way, and misbehaves on request
// (fixture_controls.h). Its "files" hold two 32-bit values: width and height.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "sdk/pica/sp_basic_suite.h"
#include "sdk/premiere/app_info_suite.h"
#include "sdk/premiere/export_file_suite.h"
#include "sdk/premiere/export_info_suite.h"
#include "sdk/premiere/export_param_suite.h"
#include "sdk/premiere/exporter_entry.h"
#include "sdk/premiere/exporter_export_record.h"
#include "sdk/premiere/exporter_info_record.h"
#include "sdk/premiere/exporter_instance_record.h"
#include "sdk/premiere/exporter_param_records.h"
#include "sdk/premiere/exporter_query_records.h"
#include "sdk/premiere/exporter_results.h"
#include "sdk/premiere/import_analysis.h"
#include "sdk/premiere/import_file_access.h"
#include "sdk/premiere/import_file_copy.h"
#include "sdk/premiere/import_file_info.h"
#include "sdk/premiere/import_format_record.h"
#include "sdk/premiere/import_frame_size.h"
#include "sdk/premiere/import_info_record.h"
#include "sdk/premiere/import_pixel_format.h"
#include "sdk/premiere/import_source_video.h"
#include "sdk/premiere/import_time_info.h"
#include "sdk/premiere/importer_entry.h"
#include "sdk/premiere/importer_results.h"
#include "sdk/premiere/impt_resource.h"
#include "sdk/premiere/memory_manager_suite.h"
#include "sdk/premiere/ppix_creator_suite.h"
#include "sdk/premiere/ppix_suite.h"
#include "sdk/premiere/sequence_render_suite.h"
#include "sdk/premiere/time_suite.h"
#include "sdk/win32/windows.h"
#include "tests/premiere_host/fixture_controls.h"

// The host and the tests look these functions up by name, so they need unmangled C names and
// default visibility; everything in the unnamed namespace stays private to the library.
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Static storage, so each switch starts at zero, which means plain, well-behaved operation. The
// importer and the exporter share this record, and a value set by one test stays set until
// something writes it again.
FixtureControls controls;

const unsigned char impt[kPrIMPTResourceSize] = {0, 0, 'r', 't', 'x', 'F'};
const KESTRIX_RESOURCE resources[] = {{kPrIMPTResourceType, MAKEINTRESOURCEW(kPrIMPTResourceID), impt, sizeof impt}};

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

// Gives null both when there is no basic suite and when the host refuses, so callers test only the
// pointer. A non-null result must be paired with a ReleaseSuite of the same name and version.
// Suite is just the type of the cast; beginInstance passes void.
template <typename Suite>
const Suite* acquire(SPBasicSuite* basic, const char* name, int32_t version) {
    const void* suite = nullptr;
    if (!basic || basic->AcquireSuite(name, version, &suite) != kSPNoError) return nullptr;
    return static_cast<const Suite*>(suite);
}

// Holds the App Info Suite only for the duration of the call. A missing suite gives 0, which both
// entry points store in controls.appCode.
csSDK_uint32 applicationCode(SPBasicSuite* basic) {
    csSDK_uint32 code = 0;
    if (auto* app = acquire<PrSDKAppInfoSuite>(basic, kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion)) {
        app->GetAppInfo(kAppInfo_AppFourCC, &code);
        basic->ReleaseSuite(kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion);
    }
    return code;
}

// ---- importer ----

struct PrivateData {
    // The two values read from the file by getInfo; imGetPreferredFrameSize answers with them
    // later without touching the file again.
    int32_t width;
    int32_t height;
    // closeFile gives the two suites below back through this pointer.
    SPBasicSuite* basic;
    // Either suite may be null after getInfo, which does not treat that as an error; sourceVideo
    // refuses to make a frame in that case.
    const PrSDKPPixCreatorSuite* creator;
    const PrSDKPPixSuite* ppix;
};

PlugMemoryFuncs* memoryOf(imStdParms* std) { return std->piSuites->memFuncs; }
SPBasicSuite* basicOf(imStdParms* std) { return std->piSuites->utilFuncs->getSPBasicSuite(); }

// The reference is marked closed even when leaveFileOpen keeps the handle open. That mark makes a
// second call harmless: imQuietFile followed by imCloseFile closes the handle once.
void closeRef(imFileRef* ref) {
    if (*ref != kPrClosedFileRef && !controls.leaveFileOpen) CloseHandle(*ref);
    *ref = kPrClosedFileRef;
}

// Makes sure there is private data, then opens the file for reading. The file's contents are not
// looked at here, so a file that is too short still opens and is refused later by getInfo. The
// reference is written only on success.
prMALError openFile(imStdParms* std, imFileRef* ref, imFileOpenRec8* rec) {
    if (!rec->privatedata) rec->privatedata = memoryOf(std)->newHandle(sizeof(PrivateData));
    if (!rec->privatedata) return imBadFile;
    HANDLE file = CreateFileW(rec->fileinfo.filepath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed open gives the private data back and clears the slot, so that the record does not
    // keep a handle to freed memory. This also applies to private data that came in with the
    // record.
    if (file == INVALID_HANDLE_VALUE) {
        memoryOf(std)->disposeHandle(rec->privatedata);
        rec->privatedata = nullptr;
        return imBadFile;
    }
    *ref = file;
    rec->fileinfo.fileref = file;
    rec->fileinfo.filetype = kFixtureFileType;
    return imNoErr;
}

// Reads the size from the file and acquires the suites that sourceVideo will need, keeping both in
// the private data. Closing the file later releases those suites.
prMALError getInfo(imStdParms* std, imFileAccessRec8* access, imFileInfoRec8* info) {
    if (!info->privatedata) info->privatedata = memoryOf(std)->newHandle(sizeof(PrivateData));
    if (!info->privatedata) return imBadFile;
    // The block must stay where it is while data points into it, so the lock is held until the
    // last access through data.
    memoryOf(std)->lockHandle(info->privatedata);
    auto* data = reinterpret_cast<PrivateData*>(*info->privatedata);
    int32_t size[2] = {0, 0};
    DWORD got = 0;
    LARGE_INTEGER start;
    start.QuadPart = 0;
    // The file position belongs to the handle and survives between calls; without the rewind, a
    // second imGetInfo8 would read past the two values.
    SetFilePointerEx(access->fileref, start, nullptr, FILE_BEGIN);
    // ReadFile also succeeds at the end of a short file, so the count must be checked: a file of 4
    // bytes gives got = 4 instead of 8, and the height stays 0.
    const bool read = ReadFile(access->fileref, size, sizeof size, &got, nullptr) && got == sizeof size;
    data->width = size[0];
    data->height = size[1];
    data->basic = basicOf(std);
    data->creator = acquire<PrSDKPPixCreatorSuite>(data->basic, kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion);
    data->ppix = acquire<PrSDKPPixSuite>(data->basic, kPrSDKPPixSuite, kPrSDKPPixSuiteVersion);
    info->hasVideo = 1;
    info->vidInfo.imageWidth = data->width;
    info->vidInfo.imageHeight = data->height;
    // The same format that imGetIndPixelFormat lists first, at index 0.
    info->vidInfo.subType = PrPixelFormat_BGRA_4444_8u;
    info->vidInfo.isStill = 1;
    if (!controls.leaveLocked) memoryOf(std)->unlockHandle(info->privatedata);
    // A failed read is reported only here, after the unlock, so that the error path leaves the
    // lock count balanced too.
    return read ? imNoErr : imBadFile;
}

// A memory handle is a pointer to a pointer, so a null handle has to be caught before it is
// followed. Null is passed on for the caller to test.
const PrivateData* dataOf(PrMemoryHandle h) { return h ? reinterpret_cast<const PrivateData*>(*h) : nullptr; }

// Memory row m of the frame: B = m, G = x, R = 7, A opaque.
prMALError sourceVideo(imSourceVideoRec* rec) {
    const PrivateData* data = dataOf(rec->privatedata);
    if (!data || !data->creator || !data->ppix) return imFrameErr;
    // Only the first requested format is used. The frame takes its size and pixel format from the
    // request, not from the width and height stored in the file.
    const imFrameFormat& f = rec->inFrameFormats[0];
    const prRect bounds = {0, 0, f.inFrameWidth, f.inFrameHeight};
    // On success the new frame belongs to whoever sent the record; nothing here disposes of it.
    if (data->creator->CreatePPix(&rec->outFrame, PrPPixBufferAccess_ReadWrite, f.inPixelFormat, &bounds) !=
        suiteError_NoError)
        return imFrameErr;
    char* pixels = nullptr;
    csSDK_int32 rowBytes = 0;
    data->ppix->GetPixels(rec->outFrame, PrPPixBufferAccess_WriteOnly, &pixels);
    // Rows may be padded, so the distance between them is asked for rather than computed from the
    // width.
    data->ppix->GetRowBytes(rec->outFrame, &rowBytes);
    const bool sixteen = f.inPixelFormat == PrPixelFormat_BGRA_4444_16u;
    for (int32_t m = 0; m < f.inFrameHeight; ++m) {
        for (int32_t x = 0; x < f.inFrameWidth; ++x) {
            // Opaque is 32768 in the 16-bit format and 255 in the 8-bit one. The 8-bit store keeps
            // only the low byte, so the pattern repeats every 256 rows or columns: row 300 gives B
            // = 44.
            const uint16_t bgra[4] = {uint16_t(m), uint16_t(x), 7, uint16_t(sixteen ? 32768 : 255)};
            for (int c = 0; c < 4; ++c) {
                // With 16-bit pixels, m = 2, x = 3 and c = 1 lie at 2 * rowBytes + (3 * 4 + 1) *
                // 2, that is 26 bytes into the third row. The 64-bit casts keep large frames from
                // overflowing the product.
                char* at = pixels + int64_t(m) * rowBytes + (int64_t(x) * 4 + c) * (sixteen ? 2 : 1);
                if (sixteen) std::memcpy(at, &bgra[c], 2);
                else *at = char(bgra[c]);
            }
        }
    }
    // The first byte beyond the rows: with 4 rows of 64 bytes this is offset 256, while the last
    // valid one is 255.
    if (controls.writePastFrame) pixels[int64_t(f.inFrameHeight) * rowBytes] = 1;
    return imNoErr;
}

// Closes the file, releases the suites and then disposes of the memory. The suites come first
// because their pointers live in that memory.
prMALError closeFile(imStdParms* std, imFileRef* ref, PrMemoryHandle* slot) {
    closeRef(ref);
    if (slot && *slot) {
        const PrivateData* data = dataOf(*slot);
        if (data->basic) {
            if (data->creator) data->basic->ReleaseSuite(kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion);
            if (data->ppix) data->basic->ReleaseSuite(kPrSDKPPixSuite, kPrSDKPPixSuiteVersion);
        }
        // With keepPrivateData only the memory is leaked: the suites have been released already,
        // and the caller's slot is cleared either way.
        if (!controls.keepPrivateData) memoryOf(std)->disposeHandle(*slot);
        *slot = nullptr;
    }
    return imNoErr;
}

// The meaning of param1 and param2 depends on the selector: a record, a file reference, a private
// data slot, or a plain index carried in the pointer itself.
prMALError importEntry(csSDK_int32 selector, imStdParms* std, void* param1, void* param2) {
    switch (selector) {
    case imInit: {
        // Stored before the host check, so the tests can read the answer even when the importer
        // refuses to load.
        controls.appCode = applicationCode(basicOf(std));
        if (controls.appCode == kAppAfterEffects) return imOtherErr;
        static_cast<imImportInfoRec*>(param1)->importerType = kFixtureFileType;
        return imNoErr;
    }
    case imShutdown: return imNoErr;
    // Not an error code but the agreed answer that announces support for the selectors ending in
    // 8.
    case imGetSupports8: return malSupports8;
    case imGetIndFormat: {
        // param1 is a number here, not an address. There is a single format, so index 0 is
        // described and index 1 ends the host's enumeration.
        if (reinterpret_cast<intptr_t>(param1) != 0) return imBadFormatIndex;
        auto* rec = static_cast<imIndFormatRec*>(param2);
        rec->filetype = kFixtureFileType;
        std::strcpy(rec->FormatName, "Fixture Format");
        std::strcpy(rec->FormatShortName, "Fixture");
        // The extension list ends with an extra zero, so five bytes are copied: three letters, the
        // zero that ends the extension and the one that ends the list. strcpy would stop after the
        // first zero.
        std::memcpy(rec->PlatformExtension, "fxt\0\0", 5);
        return imNoErr;
    }
    case imOpenFile8: return openFile(std, static_cast<imFileRef*>(param1), static_cast<imFileOpenRec8*>(param2));
    case imGetInfo8: return getInfo(std, static_cast<imFileAccessRec8*>(param1), static_cast<imFileInfoRec8*>(param2));
    case imGetIndPixelFormat: {
        const intptr_t index = reinterpret_cast<intptr_t>(param1);
        // Index 0 is the 8-bit format and index 1 the 16-bit one; index 2 ends the enumeration.
        // sourceVideo can fill both.
        if (index > 1) return imBadFormatIndex;
        static_cast<imIndPixelFormatRec*>(param2)->outPixelFormat =
            index == 0 ? PrPixelFormat_BGRA_4444_8u : PrPixelFormat_BGRA_4444_16u;
        return imNoErr;
    }
    case imGetPreferredFrameSize: {
        auto* rec = static_cast<imPreferredFrameSizeRec*>(param1);
        const PrivateData* data = dataOf(rec->privatedata);
        // One size is offered, the file's own, and it is known only once there is private data.
        if (rec->inIndex != 0 || !data) return imOtherErr;
        rec->outWidth = data->width;
        rec->outHeight = data->height;
        return imNoErr;
    }
    case imGetSourceVideo: return sourceVideo(static_cast<imSourceVideoRec*>(param2));
    case imGetTimeInfo8: {
        auto* rec = static_cast<imTimeInfoRec8*>(param2);
        std::strcpy(rec->orgtime, "01:02:03:04");
        std::strcpy(rec->orgreel, "R1");
        // Scale over sample size is the rate: 24000 / 1000 = 24 frames per second.
        rec->orgScale = 24000;
        rec->orgSampleSize = 1000;
        return imNoErr;
    }
    case imAnalysis: {
        auto* rec = static_cast<imAnalysisRec*>(param2);
        static const char text[] = "fixture text";
        // sizeof counts the closing zero, so the text needs 13 bytes. A buffer of 12 is left
        // untouched and the call still succeeds. The cast keeps the comparison signed, so a
        // negative buffer size does not pass as a huge one.
        if (controls.writePastText || int32_t(sizeof text) <= rec->buffersize) std::memcpy(rec->buffer, text, sizeof text);
        return imNoErr;
    }
    // Gives up the file only; the private data and its suites stay until imCloseFile.
    case imQuietFile: closeRef(static_cast<imFileRef*>(param1)); return imNoErr;
    case imCloseFile: return closeFile(std, static_cast<imFileRef*>(param1), static_cast<PrMemoryHandle*>(param2));
    case imSaveFile8: {
        auto* rec = static_cast<imSaveFileRec8*>(param1);
        // Neither branch overwrites: TRUE makes CopyFileW fail when the destination exists, and
        // MoveFileW fails then as well. Both cases end as imSaveErr.
        const BOOL ok = rec->move ? MoveFileW(rec->sourcePath, rec->destPath) : CopyFileW(rec->sourcePath, rec->destPath, TRUE);
        return ok ? imNoErr : imSaveErr;
    }
    case imDeleteFile8:
        return DeleteFileW(static_cast<imDeleteFileRec8*>(param1)->deleteFilePath) ? imNoErr : imDeleteErr;
    default: return imUnsupported;
    }
}

// ---- exporter ----

struct Instance {
    // This and the memory suite are set by hand in beginInstance; the other six pointers are
    // filled and released through kInstanceSuites.
    SPBasicSuite* basic;
    const PrSDKMemoryManagerSuite* memory;
    const PrSDKExportParamSuite* params;
    const PrSDKExportInfoSuite* info;
    const PrSDKExportFileSuite* file;
    const PrSDKSequenceRenderSuite* render;
    const PrSDKPPixSuite* ppix;
    const PrSDKTimeSuite* time;
};

// Drives both acquiring and releasing, so a further suite needs a field in Instance and a row
// here. The memory suite is left out because it must exist before the instance and outlive it.
const struct {
    const char* name;
    int32_t version;
    size_t offset;
} kInstanceSuites[] = {
    {kPrSDKExportParamSuite, kPrSDKExportParamSuiteVersion, offsetof(Instance, params)},
    {kPrSDKExportInfoSuite, kPrSDKExportInfoSuiteVersion, offsetof(Instance, info)},
    {kPrSDKExportFileSuite, kPrSDKExportFileSuiteVersion, offsetof(Instance, file)},
    {kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion, offsetof(Instance, render)},
    {kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, offsetof(Instance, ppix)},
    {kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, offsetof(Instance, time)},
};

// Reaches a suite pointer by its byte offset, which lets the loops treat fields of different types
// alike.
const void*& slotOf(Instance* in, size_t offset) { return *reinterpret_cast<const void**>(reinterpret_cast<char*>(in) + offset); }

// Also undoes a half-built instance: slots whose suite was not acquired are null and are skipped.
void releaseInstance(Instance* in) {
    for (const auto& s : kInstanceSuites)
        if (slotOf(in, s.offset)) in->basic->ReleaseSuite(s.name, s.version);
    // Copied out first, because the instance is gone after DisposePtr. The memory suite goes last,
    // since DisposePtr is called through it.
    const PrSDKMemoryManagerSuite* memory = in->memory;
    SPBasicSuite* basic = in->basic;
    memory->DisposePtr(reinterpret_cast<PrMemoryPtr>(in));
    basic->ReleaseSuite(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion);
}

// Either all suites are acquired and the instance is handed over in privateData, or everything is
// given back and privateData is left as it was.
prMALError beginInstance(exportStdParms* std, exExporterInstanceRec* rec) {
    SPBasicSuite* basic = std->getSPBasicSuite();
    auto* memory = acquire<PrSDKMemoryManagerSuite>(basic, kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion);
    if (!memory) return exportReturn_ErrMemory;
    auto* in = reinterpret_cast<Instance*>(memory->NewPtrClear(sizeof(Instance)));
    // There is no instance for releaseInstance to work on yet, so the one suite held is released
    // directly.
    if (!in) {
        basic->ReleaseSuite(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion);
        return exportReturn_ErrMemory;
    }
    in->basic = basic;
    in->memory = memory;
    bool all = true;
    for (const auto& s : kInstanceSuites) {
        // The loop goes on after a failure, so each slot ends up holding either a suite or null,
        // as releaseInstance expects.
        slotOf(in, s.offset) = acquire<void>(basic, s.name, s.version);
        all = all && slotOf(in, s.offset);
    }
    if (!all) {
        releaseInstance(in);
        return exportReturn_ErrMemory;
    }
    rec->privateData = in;
    return exportReturn_ErrNone;
}

// Reads from multi-group 0, where generateDefaults puts the parameters. The call's result is not
// checked; the record starts out zeroed, so a value that was not written reads as 0.
exParamValues valueOf(const Instance* in, csSDK_uint32 id, const char* param) {
    exParamValues v{};
    in->params->GetParamValue(id, 0, param, &v);
    return v;
}

// The identifier must fit the record's array, since strcpy does not check. Fields not set here
// stay zero.
void addInt(const Instance* in, csSDK_uint32 id, const char* group, const char* identifier, exParamType type,
            int32_t value, int32_t low, int32_t high, bool disabled = false) {
    exNewParamInfo p{};
    std::strcpy(p.identifier, identifier);
    p.paramType = type;
    p.paramValues.value.intValue = value;
    p.paramValues.rangeMin.intValue = low;
    p.paramValues.rangeMax.intValue = high;
    p.paramValues.disabled = disabled;
    in->params->AddParam(id, 0, group, &p);
}

// The order matters: the multi-group gives the index for the parameter group, and the parameters
// then name that group.
prMALError generateDefaults(exGenerateDefaultParamRec* rec) {
    const auto* in = static_cast<const Instance*>(rec->privateData);
    const csSDK_uint32 id = rec->exporterPluginID;
    csSDK_int32 group = -1;
    in->params->AddMultiGroup(id, &group);
    in->params->AddParamGroup(id, group, ADBETopParamGroup, "FxGroup", u"Fixture", 0, 0, 0);
    // Starts at 10 in a range of 8 to 16; postProcess narrows the choice to 8, 10, 12 and 16.
    addInt(in, id, "FxGroup", "FxDepth", exParamType_int, 10, 8, 16);
    addInt(in, id, "FxGroup", "FxPacking", exParamType_int, 1, 0, 0);
    // One record serves three queries in turn, so each value is used before the next query
    // overwrites it. Size and frame rate thus default to those of the source.
    exParamValues source{};
    in->info->GetExportSourceInfo(id, kExportInfo_VideoWidth, &source);
    addInt(in, id, "FxGroup", ADBEVideoWidth, exParamType_int, source.value.intValue, 16, 8192);
    in->info->GetExportSourceInfo(id, kExportInfo_VideoHeight, &source);
    addInt(in, id, "FxGroup", ADBEVideoHeight, exParamType_int, source.value.intValue, 16, 8192);
    in->info->GetExportSourceInfo(id, kExportInfo_VideoFrameRate, &source);
    // Built by hand because the rate is a 64-bit time value in ticks, while addInt fills the
    // integer fields.
    exNewParamInfo fps{};
    std::strcpy(fps.identifier, ADBEVideoFPS);
    fps.paramType = exParamType_ticksFrameRate;
    fps.paramValues.value.timeValue = source.value.timeValue;
    in->params->AddParam(id, 0, "FxGroup", &fps);
    in->params->SetParamsVersion(id, 1);
    return exportReturn_ErrNone;
}

prMALError postProcess(exPostProcessParamsRec* rec) {
    const auto* in = static_cast<const Instance*>(rec->privateData);
    const csSDK_uint32 id = rec->exporterPluginID;
    in->params->SetParamName(id, 0, "FxDepth", u"Depth");
    // Cleared before filling, so that a repeated call does not list the choices twice.
    in->params->ClearConstrainedValues(id, 0, "FxDepth");
    const struct {
        int32_t value;
        const prUTF16Char* label;
    } depths[] = {{8, u"8"}, {10, u"10"}, {12, u"12"}, {16, u"16"}}, packings[] = {{0, u"Packed"}, {1, u"Filled"}};
    for (const auto& d : depths) {
        exOneParamValueRec v{};
        v.intValue = d.value;
        in->params->AddConstrainedValuePair(id, 0, "FxDepth", &v, d.label);
    }
    in->params->ClearConstrainedValues(id, 0, "FxPacking");
    for (const auto& p : packings) {
        exOneParamValueRec v{};
        v.intValue = p.value;
        in->params->AddConstrainedValuePair(id, 0, "FxPacking", &v, p.label);
    }
    return exportReturn_ErrNone;
}

// Makes the packing choice follow the depth; a change to another parameter needs nothing.
prMALError paramChanged(exParamChangedRec* rec) {
    const auto* in = static_cast<const Instance*>(rec->privateData);
    if (std::strcmp(rec->changedParamIdentifier, "FxDepth") != 0) return exportReturn_ErrNone;
    const int32_t depth = valueOf(in, rec->exporterPluginID, "FxDepth").value.intValue;
    // The whole current value is read first, so ChangeParam writes the user's choice back and only
    // the disabled flag differs.
    exParamValues packing = valueOf(in, rec->exporterPluginID, "FxPacking");
    // Packing can be chosen at depths 10 and 12, and is disabled at 8 and 16.
    packing.disabled = depth != 10 && depth != 12;
    in->params->ChangeParam(rec->exporterPluginID, rec->multiGroupIndex, "FxPacking", &packing);
    return exportReturn_ErrNone;
}

// Widens each char to one UTF-16 unit, which is right for ASCII text only. The caller's line must
// have room for the text and its closing zero.
void copyLine(prUTF16Char* line, const char* text) {
    for (; *text; ++text) *line++ = prUTF16Char(*text);
    *line = 0;
}

// For a 1920 by 1080 export at the default depth the lines read "1920x1080" and "10-bit".
prMALError summary(exParamSummaryRec* rec) {
    const auto* in = static_cast<const Instance*>(rec->privateData);
    const std::string video = std::to_string(valueOf(in, rec->exporterPluginID, ADBEVideoWidth).value.intValue) + "x" +
                              std::to_string(valueOf(in, rec->exporterPluginID, ADBEVideoHeight).value.intValue);
    copyLine(rec->videoSummary, video.c_str());
    copyLine(rec->bitrateSummary,
             (std::to_string(valueOf(in, rec->exporterPluginID, "FxDepth").value.intValue) + "-bit").c_str());
    return exportReturn_ErrNone;
}

// Renders the frame at the start time and writes it to the output (fixture_controls.h).
prMALError exportFrame(exDoExportRec* rec) {
    const auto* in = static_cast<const Instance*>(rec->privateData);
    const csSDK_uint32 id = rec->exporterPluginID;
    csSDK_uint32 renderer = 0;
    // Nothing is held yet if this fails, so returning at once is fine. From here on each path must
    // reach the clean-up at the end.
    if (in->render->MakeVideoRenderer(id, &renderer, valueOf(in, id, ADBEVideoFPS).value.timeValue) != suiteError_NoError)
        return exportReturn_ErrIO;
    const PrPixelFormat format = controls.renderFormat ? controls.renderFormat : PrPixelFormat_BGRA_4444_8u;
    SequenceRender_ParamsRec params{};
    // Only the address is stored, so format has to stay alive until RenderVideoFrame has returned.
    params.inRequestedPixelFormatArray = &format;
    params.inRequestedPixelFormatArrayCount = 1;
    params.inWidth = valueOf(in, id, ADBEVideoWidth).value.intValue;
    params.inHeight = valueOf(in, id, ADBEVideoHeight).value.intValue;
    params.inPixelAspectRatioNumerator = 1;
    params.inPixelAspectRatioDenominator = 1;
    params.inRenderQuality = rec->maximumRenderQuality ? kPrRenderQuality_Max : kPrRenderQuality_High;
    params.inCompositeOnBlack = controls.compositeOnBlack;
    SequenceRender_GetFrameReturnRec frame{};
    controls.lastRender = in->render->RenderVideoFrame(renderer, rec->startTime, &params, 0, &frame);
    prMALError result = exportReturn_ErrNone;
    PrMemoryPtr row = nullptr;
    // A suite error is passed on unchanged; an answer of success without a frame becomes an I/O
    // error.
    if (controls.lastRender != suiteError_NoError || !frame.outFrame) {
        result = controls.lastRender ? controls.lastRender : exportReturn_ErrIO;
    } else {
        char* pixels = nullptr;
        csSDK_int32 rowBytes = 0;
        prRect bounds{};
        PrPixelFormat delivered = 0;
        csSDK_uint32 parN = 0, parD = 0;
        PrTime ticks = 0;
        in->ppix->GetPixels(frame.outFrame, PrPPixBufferAccess_ReadOnly, &pixels);
        in->ppix->GetRowBytes(frame.outFrame, &rowBytes);
        in->ppix->GetBounds(frame.outFrame, &bounds);
        in->ppix->GetPixelFormat(frame.outFrame, &delivered);
        in->ppix->GetPixelAspectRatio(frame.outFrame, &parN, &parD);
        in->time->GetTicksPerSecond(&ticks);
        csSDK_int32 units = 0;
        // Without a buffer this call asks only for the path's length, which the header needs
        // before the path itself is fetched.
        in->file->GetPlatformPath(rec->fileObject, &units, nullptr);
        const int32_t width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
        // The bytes of a row without its padding: 100 pixels take 400 bytes, or 800 in the 16-bit
        // format.
        const csSDK_int32 used = width * (delivered == PrPixelFormat_BGRA_4444_16u ? 8 : 4);
        // The first value stays 0 until the rest has been written, so an export that breaks off
        // can be told from a complete one.
        uint32_t header[kFixtureHeaderValues] = {0, uint32_t(width), uint32_t(height), delivered, parN, parD,
                                                 uint32_t(ticks), uint32_t(units)};
        row = in->memory->NewPtr(csSDK_uint32(used));
        // The buffer is tested before the output is opened, so running out of memory leaves no
        // open file behind.
        if (!row) result = exportReturn_ErrMemory;
        else if (in->file->Open(rec->fileObject) != suiteError_NoError) result = exportReturn_ErrIO;
        else {
            bool ok = in->file->Write(rec->fileObject, header, sizeof header) == suiteError_NoError;
            // The first failed write ends the loop, and ok then skips the remaining writes as
            // well.
            for (int32_t m = 0; ok && m < height; ++m) {
                std::memcpy(row, pixels + int64_t(m) * rowBytes, size_t(used));
                ok = in->file->Write(rec->fileObject, row, used) == suiteError_NoError;
            }
            std::vector<prUTF16Char> path(size_t(units) + 1, 0);
            // A separate copy, because the call may change it, while units must keep matching the
            // length already written in the header.
            csSDK_int32 capacity = units;
            in->file->GetPlatformPath(rec->fileObject, &capacity, path.data());
            ok = ok && in->file->Write(rec->fileObject, path.data(), units * 2) == suiteError_NoError;
            prInt64 at = -1;
            uint32_t magic = kFixtureMagic;
            // Goes back to the start and replaces the placeholder; the seek must also report
            // position 0 before the four bytes are written.
            ok = ok && in->file->Seek(rec->fileObject, 0, &at, fileSeekMode_Begin) == suiteError_NoError && at == 0 &&
                 in->file->Write(rec->fileObject, &magic, 4) == suiteError_NoError;
            // Closes even after a failed write, and a failed close counts as a failed export.
            if (!controls.keepOutputOpen && in->file->Close(rec->fileObject) != suiteError_NoError) ok = false;
            if (!ok) result = exportReturn_ErrIO;
        }
    }
    // Clean-up for success and failure alike. The row is null when no frame was rendered, and the
    // frame is disposed of before its renderer is released.
    if (row && !controls.keepBuffer) in->memory->DisposePtr(row);
    if (frame.outFrame && !controls.keepFrame) in->ppix->Dispose(frame.outFrame);
    if (!controls.keepRenderer) in->render->ReleaseVideoRenderer(id, renderer);
    return result;
}

// Apart from start-up, the handlers that use an Instance take it from privateData, so
// exSelBeginInstance must have succeeded first.
prMALError exportEntry(csSDK_int32 selector, exportStdParms* std, void* param) {
    switch (selector) {
    case exSelStartup: {
        controls.appCode = applicationCode(std->getSPBasicSuite());
        // The answer is already recorded by now, so the tests can see it even though the exporter
        // declines this host.
        if (controls.appCode == kAppAfterEffects) return exportReturn_ErrWrongHost;
        auto* rec = static_cast<exExporterInfoRec*>(param);
        rec->fileType = kFixtureFileType;
        copyLine(rec->fileTypeName, "Fixture");
        copyLine(rec->fileTypeDefaultExtension, "fxp");
        rec->canExportVideo = 1;
        rec->singleFrameOnly = 1;
        return exportReturn_ErrNone;
    }
    case exSelBeginInstance: return beginInstance(std, static_cast<exExporterInstanceRec*>(param));
    case exSelEndInstance: {
        auto* rec = static_cast<exExporterInstanceRec*>(param);
        // privateData is set only by a successful beginInstance, so there may be nothing to
        // release.
        if (rec->privateData) releaseInstance(static_cast<Instance*>(rec->privateData));
        return exportReturn_ErrNone;
    }
    case exSelGenerateDefaultParams: return generateDefaults(static_cast<exGenerateDefaultParamRec*>(param));
    case exSelPostProcessParams: return postProcess(static_cast<exPostProcessParamsRec*>(param));
    case exSelValidateParamChanged: return paramChanged(static_cast<exParamChangedRec*>(param));
    case exSelGetParamSummary: return summary(static_cast<exParamSummaryRec*>(param));
    case exSelQueryStillSequence: {
        auto* rec = static_cast<exQueryStillSequenceRec*>(param);
        rec->outIsStillSequence = 1;
        rec->outFrameRate = valueOf(static_cast<const Instance*>(rec->privateData), rec->exporterPluginID, ADBEVideoFPS)
                                .value.timeValue;
        return exportReturn_ErrNone;
    }
    // Both are accepted without looking at the record.
    case exSelQueryOutputSettings:
    case exSelValidateOutputSettings: return exportReturn_ErrNone;
    case exSelExport: return exportFrame(static_cast<exDoExportRec*>(param));
    default: return exportReturn_Unsupported;
    }
}

}  // namespace

KESTRIX_DEFINE_IMAGE(DllMain, resources)

FIXTURE_EXPORT prMALError xImportEntry(csSDK_int32 selector, imStdParms* std, void* param1, void* param2) {
    return importEntry(selector, std, param1, param2);
}

FIXTURE_EXPORT prMALError xSDKExport(csSDK_int32 selector, exportStdParms* std, void* param) {
    return exportEntry(selector, std, param);
}

// Hands out the live record, not a copy: a switch set through it counts from the next selector
// call on, and the reported fields can be read there afterwards.
FIXTURE_EXPORT FixtureControls* FixtureControlBlock() { return &controls; }
