/*
 * Turns plain function calls from the plug-in into actions on one PremiereSuites object. The
 * constructor fills the function tables and offers them to the suite registry; activate() then
 * points gActive at the object, and the free functions reach its memory, frames, parameters, files
 * and renderer through that pointer. A typical call checks for a current host, then its arguments,
 * then passes the work to the store concerned and returns that store's code. Misuse is written
 * down with problem() and collected later with takeProblems(). Calls that need a host fail or do
 * nothing until activate() has run.
 */
#include "hosts/premiere/premiere_suites.h"

#include <cstring>

namespace kestrix::host::premiere {

namespace {

PremiereSuites* gActive = nullptr;

// Dereferences gActive without a test, so a caller has to check for a current host first, usually
// with KESTRIX_NEED_HOST.
PremiereSuites& services() { return *gActive; }

// Every function needs a current host; without one the plug-in called after its host
// went away, which only a broken test can bring about.
#define KESTRIX_NEED_HOST(failure) \
    do {                           \
        if (!gActive) return failure; \
    } while (0)

// ---- memory functions (importer) ----

bool pluginBlock(const std::optional<BlockInfo>& info) { return info && info->owner == kPluginOwner; }

PrMemoryPtr newPtr(csSDK_uint32 size) {
    KESTRIX_NEED_HOST(nullptr);
    return static_cast<PrMemoryPtr>(services().memory.newPointer(size, kPluginOwner, "memory functions' newPtr"));
}

// A null pointer is ignored quietly. The owner is looked up before anything is freed, so a block
// that is unknown or belongs to the host is reported and left alone. The Memory Manager's dispose
// function comes through here too, which makes blocks from either allocator interchangeable.
void disposePtr(PrMemoryPtr ptr) {
    if (!gActive || !ptr) return;
    if (!pluginBlock(services().memory.findPointer(ptr))) {
        services().problem("disposePtr of a block the plug-in was never given");
        return;
    }
    services().memory.disposePointer(ptr);
}

PrMemoryHandle newHandle(csSDK_uint32 size) {
    KESTRIX_NEED_HOST(nullptr);
    return services().memory.newHandle(size, kPluginOwner, "memory functions' newHandle");
}

void disposeHandle(PrMemoryHandle handle) {
    if (!gActive || !handle) return;
    const auto info = services().memory.findHandle(handle);
    if (!pluginBlock(info)) {
        services().problem("disposeHandle of a handle the plug-in was never given");
        return;
    }
    // A remaining lock is reported but does not stop the disposal; the handle is freed on the next
    // line all the same.
    if (info->locks > 0) services().problem("disposeHandle of a handle that is still locked");
    services().memory.disposeHandle(handle);
}

void lockHandle(PrMemoryHandle handle) {
    if (gActive) services().memory.lockHandle(handle);
}

void unlockHandle(PrMemoryHandle handle) {
    if (gActive) services().memory.unlockHandle(handle);
}

// Reports the size of any handle the memory store knows, whoever owns it, and 0 for one it does
// not know. managerGetPtrSize is stricter and answers 0 for blocks the plug-in does not own.
csSDK_uint32 getHandleSize(PrMemoryHandle handle) {
    KESTRIX_NEED_HOST(0);
    const auto info = services().memory.findHandle(handle);
    return info ? static_cast<csSDK_uint32>(info->size) : 0;
}

// Serves both the importer's utility functions and the exporter's parameters, so the noBasicSuite
// fault takes the basic suite away from both at once.
SPBasicSuite* getSPBasicSuite() {
    KESTRIX_NEED_HOST(nullptr);
    return services().faults.noBasicSuite ? nullptr : services().basicSuite();
}

// ---- App Info ----

prSuiteError getAppInfo(PrAppInfoSelector selector, void* out) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    if (selector != kAppInfo_AppFourCC || !out) return suiteError_InvalidParms;
    const csSDK_uint32 code = services().settings.applicationCode;
    // The destination is an untyped pointer, so the code is copied bytewise instead of assuming
    // alignment. The caller must supply room for a csSDK_uint32.
    std::memcpy(out, &code, sizeof code);
    return suiteError_NoError;
}

// ---- PPix Creator, PPix, PPix Cache ----

prSuiteError createPPix(PPixHand* out, PrPPixBufferAccess access, PrPixelFormat format, const prRect* bounds) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    if (!out || !bounds) return suiteError_InvalidParms;
    *out = nullptr;
    // The simulated failure comes after the argument checks and after the output is cleared, so a
    // plug-in that ignores the error finds a null frame, not a stale one.
    if (services().faults.failCreatePPix) return suiteError_OutOfMemory;
    // Starts as success and is passed to the store by reference; whatever the store leaves in it
    // becomes the result.
    prSuiteError error = suiteError_NoError;
    *out = services().frames.create(format, *bounds, access, "CreatePPix", error);
    return error;
}

// Shared gate for the frame functions. It records the problem itself, so callers only have to
// return their error code.
bool liveFrame(PPixHand frame, const char* function) {
    if (services().frames.isLive(frame)) return true;
    services().problem(std::string(function) + " of a frame that is not live");
    return false;
}

prSuiteError disposePPix(PPixHand frame) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    if (!liveFrame(frame, "Dispose")) return suiteError_InvalidParms;
    services().frames.dispose(frame);
    return suiteError_NoError;
}

prSuiteError getPixels(PPixHand frame, PrPPixBufferAccess access, char** out) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    if (!out) return suiteError_InvalidParms;
    *out = nullptr;
    FrameShape shape;
    if (!liveFrame(frame, "GetPixels") || !services().frames.shape(frame, shape)) return suiteError_InvalidParms;
    // The request and the access the frame was created with are each split into reading and
    // writing, and every part requested must be granted. For a ReadOnly frame asked for ReadWrite,
    // wantsWrite is true and mayWrite is false, so the call is refused. A ReadWrite frame accepts
    // all three modes. A value that is none of the three sets neither want and is refused as well.
    const bool wantsRead = access == PrPPixBufferAccess_ReadOnly || access == PrPPixBufferAccess_ReadWrite;
    const bool wantsWrite = access == PrPPixBufferAccess_WriteOnly || access == PrPPixBufferAccess_ReadWrite;
    const bool mayRead = shape.access != PrPPixBufferAccess_WriteOnly;
    const bool mayWrite = shape.access != PrPPixBufferAccess_ReadOnly;
    if ((!wantsRead && !wantsWrite) || (wantsRead && !mayRead) || (wantsWrite && !mayWrite)) {
        services().problem("GetPixels asked for access the frame was not made with");
        return suiteError_InvalidParms;
    }
    *out = services().frames.pixels(frame);
    return suiteError_NoError;
}

// Common path for the simple frame getters. The answer callback runs only after the output
// pointer, the liveness of the frame and its shape have been checked, so the lambdas can write
// through their pointers directly. A missing output is tested first and therefore returns an error
// without recording a problem.
template <typename Answer>
prSuiteError frameQuery(PPixHand frame, const char* function, bool hasOut, Answer answer) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    FrameShape shape;
    if (!hasOut || !liveFrame(frame, function) || !services().frames.shape(frame, shape)) return suiteError_InvalidParms;
    answer(shape);
    return suiteError_NoError;
}

prSuiteError getBounds(PPixHand frame, prRect* out) {
    return frameQuery(frame, "GetBounds", out != nullptr, [&](const FrameShape& s) { *out = s.bounds; });
}

prSuiteError getRowBytes(PPixHand frame, csSDK_int32* out) {
    return frameQuery(frame, "GetRowBytes", out != nullptr, [&](const FrameShape& s) { *out = s.rowBytes; });
}

prSuiteError getPixelAspectRatio(PPixHand frame, csSDK_uint32* numerator, csSDK_uint32* denominator) {
    // Both outputs are required; if either is null, neither is written.
    return frameQuery(frame, "GetPixelAspectRatio", numerator && denominator, [&](const FrameShape& s) {
        *numerator = s.parNumerator;
        *denominator = s.parDenominator;
    });
}

prSuiteError getPixelFormat(PPixHand frame, PrPixelFormat* out) {
    return frameQuery(frame, "GetPixelFormat", out != nullptr, [&](const FrameShape& s) { *out = s.pixelFormat; });
}

// Only checks that the frame is live. Nothing is stored and the frame's ownership is not touched
// here, so a later lookup still misses.
prSuiteError addFrameToCache(csSDK_uint32, PrTime, PPixHand frame) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    return liveFrame(frame, "AddFrameToCache") ? suiteError_NoError : suiteError_InvalidParms;
}

// Clears the output even when no host is current, so a caller sees a null frame along with the
// failure.
prSuiteError getFrameFromCache(csSDK_uint32, PrTime, PPixHand* out) {
    if (out) *out = nullptr;
    return suiteError_Fail;  // this host keeps no cache
}

// ---- Time, Memory Manager, Window ----

prSuiteError getTicksPerSecond(PrTime* out) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    if (!out) return suiteError_InvalidParms;
    *out = services().settings.ticksPerSecond;
    return suiteError_NoError;
}

// Differs from managerNewPtrClear only in the label and the last argument, which is false here and
// true there.
PrMemoryPtr managerNewPtr(csSDK_uint32 size) {
    KESTRIX_NEED_HOST(nullptr);
    return static_cast<PrMemoryPtr>(
        services().memory.newPointer(size, kPluginOwner, "Memory Manager NewPtr", BlockKind::Pointer, false));
}

PrMemoryPtr managerNewPtrClear(csSDK_uint32 size) {
    KESTRIX_NEED_HOST(nullptr);
    return static_cast<PrMemoryPtr>(
        services().memory.newPointer(size, kPluginOwner, "Memory Manager NewPtrClear", BlockKind::Pointer, true));
}

void managerDisposePtr(PrMemoryPtr ptr) { disposePtr(ptr); }

csSDK_uint32 managerGetPtrSize(PrMemoryPtr ptr) {
    KESTRIX_NEED_HOST(0);
    const auto info = services().memory.findPointer(ptr);
    return pluginBlock(info) ? static_cast<csSDK_uint32>(info->size) : 0;
}

// Exists for its address alone, which gives getMainWindow a non-null window value that stays the
// same for the whole run, with or without a current host.
int gMainWindow = 0;

prWnd getMainWindow() { return &gMainWindow; }

// ---- Export Param ----

prSuiteError paramResult(prSuiteError result, const std::string& why, const char* function) {
    if (result != suiteError_NoError) services().problem(std::string(function) + ": " + why);
    return result;
}

// Forms the whole body of a parameter function: it declares a local and ends in a return, so it
// cannot sit under a bare if. A wrong exporter ID is turned away before the store is touched. The
// call fills in `why` while the arguments are evaluated; paramResult takes it by reference and so
// reads the finished text, whatever order the arguments are evaluated in.
#define KESTRIX_PARAM_CALL(function, id, call)                                          \
    KESTRIX_NEED_HOST(suiteError_Fail);                                                 \
    if (!services().checkExporterID(id, function)) return suiteError_InvalidParms;      \
    std::string why;                                                                    \
    return paramResult(call, why, function)

// Written out instead of using the macro because this store call gives no reason text; a fixed one
// is supplied.
prSuiteError addMultiGroup(csSDK_uint32 id, csSDK_int32* index) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    if (!services().checkExporterID(id, "AddMultiGroup")) return suiteError_InvalidParms;
    return paramResult(services().params.addMultiGroup(index), "a null index", "AddMultiGroup");
}

prSuiteError addParamGroup(csSDK_uint32 id, csSDK_int32 multiGroup, const char* parent, const char* group,
                           const prUTF16Char* name, prBool hidden, prBool collapsed, prBool disabled) {
    KESTRIX_PARAM_CALL("AddParamGroup", id,
                       services().params.addParamGroup(multiGroup, parent, group, name, hidden, collapsed, disabled, why));
}

prSuiteError addParam(csSDK_uint32 id, csSDK_int32 multiGroup, const char* group, const exNewParamInfo* info) {
    KESTRIX_PARAM_CALL("AddParam", id, services().params.addParam(multiGroup, group, info, why));
}

prSuiteError setParamsVersion(csSDK_uint32 id, csSDK_int32 version) {
    KESTRIX_PARAM_CALL("SetParamsVersion", id, services().params.setParamsVersion(version));
}

prSuiteError getParamsVersion(csSDK_uint32 id, csSDK_int32* version) {
    KESTRIX_PARAM_CALL("GetParamsVersion", id, services().params.getParamsVersion(version, why));
}

prSuiteError setParamName(csSDK_uint32 id, csSDK_int32 multiGroup, const char* param, const prUTF16Char* name) {
    KESTRIX_PARAM_CALL("SetParamName", id, services().params.setName(multiGroup, param, name, why));
}

prSuiteError clearConstrainedValues(csSDK_uint32 id, csSDK_int32 multiGroup, const char* param) {
    KESTRIX_PARAM_CALL("ClearConstrainedValues", id, services().params.clearConstrained(multiGroup, param, why));
}

prSuiteError addConstrainedValuePair(csSDK_uint32 id, csSDK_int32 multiGroup, const char* param,
                                     const exOneParamValueRec* value, const prUTF16Char* label) {
    KESTRIX_PARAM_CALL("AddConstrainedValuePair", id,
                       services().params.addConstrained(multiGroup, param, value, label, why));
}

prSuiteError getParamValue(csSDK_uint32 id, csSDK_int32 multiGroup, const char* param, exParamValues* out) {
    KESTRIX_PARAM_CALL("GetParamValue", id, services().params.get(multiGroup, param, out, why));
}

prSuiteError changeParam(csSDK_uint32 id, csSDK_int32 multiGroup, const char* param, const exParamValues* in) {
    KESTRIX_PARAM_CALL("ChangeParam", id, services().params.change(multiGroup, param, in, why));
}

// ---- Export Info ----

prSuiteError getExportSourceInfo(csSDK_uint32 id, PrExportSourceInfoSelector selector, exParamValues* out) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    // The ID is checked before the output pointer, so a wrong ID is reported even when `out` is
    // null.
    if (!services().checkExporterID(id, "GetExportSourceInfo") || !out) return suiteError_InvalidParms;
    const SourceInfo& s = services().source;
    // The answer is built in a zeroed local, so an unknown selector leaves the caller's record
    // untouched, while a success overwrites all of it.
    exParamValues v{};
    switch (selector) {
    case kExportInfo_VideoWidth: v.value.intValue = s.width; break;
    case kExportInfo_VideoHeight: v.value.intValue = s.height; break;
    case kExportInfo_VideoFrameRate:
        // A source without a positive frame duration is treated as 24 frames per second. The value
        // is ticks per frame, not a rate: with 240 ticks per second the fallback would be 240 / 24
        // = 10.
        v.value.timeValue = s.frameTicks > 0 ? s.frameTicks : services().settings.ticksPerSecond / 24;
        break;
    case kExportInfo_VideoFieldType: v.value.intValue = s.fieldType; break;
    case kExportInfo_VideoDuration: v.value.timeValue = s.duration; break;
    case kExportInfo_PixelAspectNumerator: v.value.intValue = s.parNumerator; break;
    case kExportInfo_PixelAspectDenominator: v.value.intValue = s.parDenominator; break;
    default:
        services().problem("GetExportSourceInfo with unknown key " + std::to_string(selector));
        return suiteError_InvalidParms;
    }
    *out = v;
    return suiteError_NoError;
}

// ---- Export File ----

prSuiteError fileOpen(csSDK_FileObject f) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    return services().files.open(f);
}

prSuiteError fileWrite(csSDK_FileObject f, void* data, csSDK_int32 size) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    return services().files.write(f, data, size);
}

prSuiteError fileSeek(csSDK_FileObject f, prInt64 position, prInt64* newPosition, PrFileSeekMode mode) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    return services().files.seek(f, position, newPosition, mode);
}

prSuiteError fileClose(csSDK_FileObject f) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    return services().files.close(f);
}

prSuiteError filePath(csSDK_FileObject f, csSDK_int32* length, prUTF16Char* path) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    return services().files.platformPath(f, length, path);
}

// ---- Sequence Render ----

prSuiteError renderResult(prSuiteError result, const std::string& why) {
    if (!why.empty()) services().problem(why);
    return result;
}

// The exporter ID goes to the renderer along with the call instead of through checkExporterID; the
// renderer was given kExporterID when it was constructed.
prSuiteError makeVideoRenderer(csSDK_uint32 id, csSDK_uint32* renderer, PrTime frameRate) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    std::string why;
    return renderResult(services().renderer.make(id, renderer, frameRate, why), why);
}

prSuiteError releaseVideoRenderer(csSDK_uint32 id, csSDK_uint32 renderer) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    std::string why;
    return renderResult(services().renderer.release(id, renderer, why), why);
}

// Takes no exporter ID, so the renderer number is the only thing that ties the call to an earlier
// makeVideoRenderer.
prSuiteError renderVideoFrame(csSDK_uint32 renderer, PrTime time, const SequenceRender_ParamsRec* params,
                              PrRenderCacheType flags, SequenceRender_GetFrameReturnRec* out) {
    KESTRIX_NEED_HOST(suiteError_Fail);
    std::string why;
    return renderResult(services().renderer.render(renderer, time, params, flags, out, why), why);
}

}  // namespace

// Members are initialised in the order the class declares them, so `frames` has to stay declared
// before `renderer`, which is built on it. The settings, faults and source are held as references:
// the caller must keep them alive, and changes made to them later show up in the next call.
PremiereSuites::PremiereSuites(HostMemory& memoryIn, SuiteRegistry& registry, const HostSettings& settingsIn,
                               const HostFaults& faultsIn, const SourceInfo& sourceIn)
    : memory(memoryIn),
      settings(settingsIn),
      faults(faultsIn),
      source(sourceIn),
      frames(memoryIn, settingsIn.framePadding),
      renderer(frames, kExporterID),
      registry_(registry) {
    // The tables are filled by position, so the functions must follow the field order of each
    // struct. Some share a signature, such as lockHandle and unlockHandle, and swapping those
    // would still compile.
    memoryFuncs_ = PlugMemoryFuncs{newPtr, disposePtr, newHandle, disposeHandle, lockHandle, unlockHandle, getHandleSize};
    utilFuncs_ = PlugUtilFuncs{getSPBasicSuite};
    // These records point at sibling members, which is one reason the class cannot be copied: a
    // copy would still refer to the first object's tables.
    pluginSuites_ = imPluginSuites{kPrPluginInterfaceVersion, &memoryFuncs_, &utilFuncs_};
    importerParms_ = imStdParms{kPrImporterInterfaceVersion, &pluginSuites_};
    exporterParms_ = exportStdParms{kPrExporterInterfaceVersion, getSPBasicSuite};
    appInfo_ = PrSDKAppInfoSuite{getAppInfo};
    ppixCreator_ = PrSDKPPixCreatorSuite{createPPix};
    ppixCache_ = PrSDKPPixCacheSuite{addFrameToCache, getFrameFromCache};
    ppix_ = PrSDKPPixSuite{disposePPix, getPixels, getBounds, getRowBytes, getPixelAspectRatio, getPixelFormat};
    time_ = PrSDKTimeSuite{getTicksPerSecond};
    memoryManager_ = PrSDKMemoryManagerSuite{managerNewPtr, managerNewPtrClear, managerDisposePtr, managerGetPtrSize};
    window_ = PrSDKWindowSuite{getMainWindow};
    exportParam_ = PrSDKExportParamSuite{addMultiGroup,  addParamGroup,          addParam,
                                         setParamsVersion, getParamsVersion,    setParamName,
                                         clearConstrainedValues, addConstrainedValuePair, getParamValue,
                                         changeParam};
    exportInfo_ = PrSDKExportInfoSuite{getExportSourceInfo};
    exportFile_ = PrSDKExportFileSuite{fileOpen, fileWrite, fileSeek, fileClose, filePath};
    sequenceRender_ = PrSDKSequenceRenderSuite{makeVideoRenderer, releaseVideoRenderer, renderVideoFrame};

    const struct {
        const char* name;
        int32_t version;
        const void* table;
    } offered[] = {
        {kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion, &appInfo_},
        {kPrSDKPPixCreatorSuite, kPrSDKPPixCreatorSuiteVersion, &ppixCreator_},
        {kPrSDKPPixCacheSuite, kPrSDKPPixCacheSuiteVersion, &ppixCache_},
        {kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, &ppix_},
        {kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, &time_},
        {kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, &memoryManager_},
        {kPrSDKWindowSuite, kPrSDKWindowSuiteVersion, &window_},
        {kPrSDKExportParamSuite, kPrSDKExportParamSuiteVersion, &exportParam_},
        {kPrSDKExportInfoSuite, kPrSDKExportInfoSuiteVersion, &exportInfo_},
        {kPrSDKExportFileSuite, kPrSDKExportFileSuiteVersion, &exportFile_},
        {kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion, &sequenceRender_},
    };
    // The registry receives addresses of this object's own members, so a suite obtained from it is
    // usable only while this object exists.
    for (const auto& suite : offered) registry.add(suite.name, suite.version, suite.table);
}

PremiereSuites::~PremiereSuites() {
    // Clears the pointer only if it is still this object's, so destroying an older host does not
    // disconnect a newer one that has been activated since.
    if (gActive == this) gActive = nullptr;
}

// Replaces whichever object was current; calls through tables the plug-in already holds then act
// on the new one, since the functions are shared.
void PremiereSuites::activate() { gActive = this; }

PremiereSuites* PremiereSuites::active() { return gActive; }

// Takes the mutex itself, so it must not be called with mutex_ already held.
void PremiereSuites::problem(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    problems_.push_back(text);
}

// Swapping empties the list under the lock, so each problem is handed out once and a second call
// returns only what was recorded in between.
std::vector<std::string> PremiereSuites::takeProblems() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(problems_);
    return out;
}

bool PremiereSuites::checkExporterID(csSDK_uint32 id, const char* function) {
    if (id == kExporterID) return true;
    problem(std::string(function) + " with an exporter ID the host never gave");
    return false;
}

}  // namespace kestrix::host::premiere
