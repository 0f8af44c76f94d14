/*
 * Drives a format plug-in through one simulated file open and turns what it does into an
 * OpenReport. The constructor loads the library and finds its entry point from the PiPL; open()
 * then fills a FormatRecord and sends the selectors in order, all through call(). While a selector
 * runs, the plug-in calls back into the free functions here, which find the current open through
 * gSession and copy pixel bands, progress and XMP into the report. Once the selectors are done,
 * the host disposes of the handles it keeps for the document and then counts what is still live,
 * so that order decides what is reported as a leak.
 */
#include "hosts/photoshop/photoshop_host.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "hosts/common/host_error.h"
#include "sdk/photoshop/pi_about_record.h"
#include "sdk/photoshop/pi_entry.h"
#include "sdk/photoshop/pi_format_record.h"
#include "sdk/photoshop/pi_format_selectors.h"
#include "sdk/photoshop/pi_image_modes.h"
#include "sdk/photoshop/pi_pipl.h"
#include "sdk/photoshop/pi_property_suite.h"
#include "sdk/photoshop/pi_result_codes.h"
#include "sdk/pica/sp_basic_suite.h"
#include "sdk/win32/kestrix_faults.h"
#include "sdk/win32/kestrix_user.h"
#include "sdk/win32/windows.h"

namespace kestrix::host::photoshop {

namespace {

const char* selectorName(int16_t selector) {
    switch (selector) {
    case formatSelectorAbout: return "about";
    case formatSelectorReadPrepare: return "readPrepare";
    case formatSelectorReadStart: return "readStart";
    case formatSelectorReadContinue: return "readContinue";
    case formatSelectorReadFinish: return "readFinish";
    case formatSelectorFilterFile: return "filterFile";
    default: return "other";
    }
}

// The open in progress; the record's callbacks act on it.
struct OpenSession : PropertySink {
    FormatRecord* record = nullptr;
    OpenReport* report = nullptr;
    HostFaults faults;
    PhotoshopSuites* suites = nullptr;
    // Set once describeDocument has sized the sample buffer; until then advanceStateProc has
    // nowhere to write and refuses bands.
    bool documentReady = false;
    // Counts advanceState calls after the description, rejected bands included, so the numbers in
    // problems and cancelAtBand follow call order.
    int bandIndex = 0;
    bool reportedRange = false;
    Handle xmpHandle = nullptr;

    // Takes ownership of the XMP handle on success. The bytes are copied into the report at once,
    // so the document's XMP outlives the handle, which open() disposes of at the end. A handle set
    // earlier is released here unless the plug-in passes the same one again, which would otherwise
    // destroy the handle just accepted.
    OSErr setProperty(PIType signature, PIType key, int32_t index, intptr_t, Handle complex) override {
        if (signature != kPhotoshopSignature || key != propXMP || index != 0) return paramErr;
        if (!suites->isHandle(complex)) {
            report->problems.push_back("setPropertyProc given a handle the host never gave out");
            return nilHandleErr;
        }
        Document& d = report->document;
        d.hasXmp = true;
        d.xmp = suites->bytesOf(complex);
        // The host keeps the handle with the document.
        if (xmpHandle && xmpHandle != complex) suites->dispose(xmpHandle);
        xmpHandle = complex;
        return noErr;
    }

    // Each call hands out a new handle holding a copy of the XMP. It is made in the plug-in's name
    // and is not tracked in xmpHandle, so the plug-in has to dispose of it or it counts as
    // outstanding.
    OSErr getProperty(PIType signature, PIType key, int32_t, intptr_t*, Handle* complex) override {
        if (signature != kPhotoshopSignature || key != propXMP || !complex || !report->document.hasXmp)
            return paramErr;
        *complex = suites->newHandle(report->document.xmp, "plug-in");
        return *complex ? noErr : memFullErr;
    }
};

// Non-null only while open() is running selectors. The record's callbacks have no context
// argument, so this is how they reach the open, and there can be one at a time.
OpenSession* gSession = nullptr;

std::string lower(std::string s) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

void problem(const std::string& text) {
    if (gSession) gSession->report->problems.push_back(text);
}

// Copies one band from the plug-in's buffer into the document. The band is checked in full against
// the described document before a sample is read, since the offsets below are computed from the
// record's own numbers.
extern "C" OSErr advanceStateProc() {
    OpenSession* s = gSession;
    if (!s) return paramErr;
    FormatRecord& r = *s->record;
    Document& d = s->report->document;
    if (!s->documentReady) {
        problem("advanceState before the document was described");
        return paramErr;
    }
    const int band = s->bandIndex++;
    // Checked on the first band only, so a wrong maxValue is reported once per open rather than
    // once per band.
    if (d.depth == 16 && r.maxValue != 32768 && band == 0)
        problem("16-bit band delivered with maxValue " + std::to_string(r.maxValue) + ", not 32768");
    VRect rect = r.theRect32;
    // The 16-bit rectangle lists its fields in the same top, left, bottom, right order, so both
    // forms share the code below.
    if (!r.PluginUsing32BitCoordinates) {
        rect = VRect{r.theRect.top, r.theRect.left, r.theRect.bottom, r.theRect.right};
    }
    const int planeBytes = d.depth / 8;
    const int64_t rowSamples = int64_t(rect.right) - rect.left;
    // A data value of 1 is non-null, so it can ask for read continue, but it points at no pixels.
    // colBytes may exceed the planes delivered and rowBytes may exceed the row, which allows
    // padding: 8-bit RGB over 10 columns needs colBytes of at least 3 and, with 3, rowBytes of at
    // least 30.
    const bool valid = r.data && r.data != reinterpret_cast<void*>(intptr_t(1)) && rect.left >= 0 &&
                       rect.top >= 0 && rect.right <= d.width && rect.bottom <= d.height &&
                       rect.left < rect.right && rect.top < rect.bottom && r.loPlane >= 0 &&
                       r.hiPlane < d.planes && r.loPlane <= r.hiPlane && r.planeBytes == planeBytes &&
                       r.colBytes >= (r.hiPlane - r.loPlane + 1) * planeBytes &&
                       int64_t(r.rowBytes) >= rowSamples * r.colBytes;
    if (!valid) {
        problem("advanceState with a band the host cannot take (band " + std::to_string(band) + ")");
        return paramErr;
    }
    const auto* base = static_cast<const uint8_t*>(r.data);
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        // Row and column offsets count from the rectangle's corner, because the buffer holds just
        // the band, while the output index counts from the document's corner.
        const uint8_t* row = base + int64_t(y - rect.top) * r.rowBytes;
        for (int32_t x = rect.left; x < rect.right; ++x) {
            const uint8_t* pixel = row + int64_t(x - rect.left) * r.colBytes;
            // Planes are interleaved per pixel: in a document 4 wide with 3 planes, the pixel at x
            // 2, y 1 starts at sample (1 * 4 + 2) * 3 = 18. A band with loPlane 1 fills from the
            // second of those samples and leaves the first as it was.
            uint16_t* out = &d.samples[(size_t(y) * size_t(d.width) + size_t(x)) * size_t(d.planes)];
            for (int p = r.loPlane; p <= r.hiPlane; ++p) {
                const uint8_t* sample = pixel + (p - r.loPlane) * planeBytes;
                uint16_t v = sample[0];
                // memcpy reads the two bytes in native order without requiring the plug-in's
                // pointer to be aligned.
                if (planeBytes == 2) std::memcpy(&v, sample, 2);
                // The sample is still stored as delivered; the flag keeps a bad image from adding
                // a problem per sample.
                if (planeBytes == 2 && v > d.maxValue && !s->reportedRange) {
                    s->reportedRange = true;
                    problem("16-bit sample above maxValue in band " + std::to_string(band));
                }
                out[p] = v;
            }
        }
        d.rowDelivered[size_t(y)] = true;
    }
    // The rectangle's bottom is exclusive and the report's last row inclusive, so rows 0 up to 16
    // are recorded as (0, 15).
    s->report->bands.emplace_back(rect.top, rect.bottom - 1);
    // Cancelling comes after the copy, so the cancelled band's rows count as delivered.
    if (band == s->faults.cancelAtBand) return userCanceledErr;
    return noErr;
}

extern "C" void progressProc(int32_t done, int32_t total) {
    if (gSession) gSession->report->progress.emplace_back(done, total);
}

Handle hostNewHandleProc(int32_t size) {
    return gSession ? gSession->suites->procNew(size) : nullptr;
}

void hostDisposeHandleProc(Handle h) {
    if (gSession) gSession->suites->procDispose(h);
}

void moveFileToEnd(HANDLE file) {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    SetFilePointerEx(file, zero, nullptr, FILE_END);
}

// Takes the document description the plug-in gave in read start.
bool describeDocument(const FormatRecord& r, const PluginInfo& info, int64_t maxSamples, Document& d,
                      std::string& why) {
    // The plug-in's flag chooses which size fields are read, and below it also chooses the
    // matching PiPL limits. The fields are copied before any check, so a refused document still
    // shows in the report what the plug-in asked for.
    d.width = r.PluginUsing32BitCoordinates ? r.imageSize32.h : r.imageSize.h;
    d.height = r.PluginUsing32BitCoordinates ? r.imageSize32.v : r.imageSize.v;
    d.depth = r.depth;
    d.imageMode = r.imageMode;
    d.planes = r.planes;
    d.transparencyPlane = r.transparencyPlane;
    d.transparencyMatting = r.transparencyMatting;
    d.imageSizeV16 = r.imageSize.v;
    d.imageSizeH16 = r.imageSize.h;
    const int32_t maxW = r.PluginUsing32BitCoordinates ? info.maxWidth32 : info.maxWidth;
    const int32_t maxH = r.PluginUsing32BitCoordinates ? info.maxHeight32 : info.maxHeight;
    const size_t mode = static_cast<size_t>(d.imageMode);
    // The first failed check supplies the reason, and an empty `why` afterwards means acceptance,
    // so the caller must pass it in empty. Later checks lean on earlier ones: the sample count is
    // computed once width and height are known to be positive and within limits. With the default
    // limit of 2^28 samples, 16384 by 16384 with one plane just fits, and with three it is
    // refused.
    if (d.width < 1 || d.height < 1) why = "document of no size";
    else if (d.width > maxW || d.height > maxH) why = "document larger than the PiPL allows";
    else if (colourPlanesOf(d.depth, d.imageMode) == 0)
        why = "depth and mode do not make a grey or RGB document";
    else if (d.planes < colourPlanesOf(d.depth, d.imageMode))
        why = "fewer planes than the mode's colour channels";
    else if (!info.maxChannels.empty() && (mode >= info.maxChannels.size() || info.maxChannels[mode] <= 0))
        why = "the PiPL declares no channels for the mode";
    else if (!info.maxChannels.empty() && d.planes > info.maxChannels[mode])
        why = "more planes than the PiPL allows for the mode";
    else if (d.transparencyPlane != 0 && d.transparencyPlane >= d.planes)
        why = "transparency plane outside the document";
    else if (int64_t(d.width) * d.height * d.planes > maxSamples)
        why = "not enough memory for the document";
    if (!why.empty()) return false;
    d.maxValue = d.depth == 16 ? 32768 : 255;
    // Sizing happens only after all checks pass. advanceStateProc indexes these vectors without
    // further checks, relying on width, height and planes staying as they are now.
    d.samples.assign(size_t(d.width) * size_t(d.height) * size_t(d.planes), 0);
    d.rowDelivered.assign(size_t(d.height), false);
    return true;
}

}  // namespace

// Depth and mode have to agree: 16 bits with plugInModeRGB48 gives 3, but 16 bits with
// plugInModeRGBColor gives 0, which describeDocument treats as a refusal.
int colourPlanesOf(int depth, int imageMode) {
    if ((depth == 8 && imageMode == plugInModeGrayScale) || (depth == 16 && imageMode == plugInModeGray16)) return 1;
    if ((depth == 8 && imageMode == plugInModeRGBColor) || (depth == 16 && imageMode == plugInModeRGB48)) return 3;
    return 0;
}

// The members are built in declaration order, so memory, registry and suites exist before the
// plug-in library is loaded. Each check below throws HostError, so a constructed host has a usable
// entry_.
PhotoshopHost::PhotoshopHost(const std::string& pluginPath)
    : registry_(memory_), suites_(memory_, registry_), library_(pluginPath) {
    const ResourceData resource = library_.resource(kPIPLResourceType, kPIPLResourceID);
    if (!resource) throw HostError(pluginPath + ": no PiPL resource " + std::to_string(kPIPLResourceID));
    std::string error;
    const std::optional<PiPL> pipl = readPiPL(resource.data, resource.size, &error);
    if (!pipl) throw HostError(pluginPath + ": " + error);
    info_ = pluginInfoFrom(*pipl);
    if (info_.kind != PIFileFormatKind)
        throw HostError(pluginPath + ": not a file-format plug-in (kind " + fourCCText(info_.kind) + ")");
    if (info_.entryPoint.empty()) throw HostError(pluginPath + ": the PiPL names no 64-bit entry point");
    entry_ = library_.entryPoint<void (*)(int16_t, void*, intptr_t*, int16_t*)>(info_.entryPoint);
    if (!entry_) throw HostError(pluginPath + ": does not export " + info_.entryPoint);
}

// This body runs before the members are destroyed, while suites_ can still free the globals.
// library_ is declared after suites_, so it goes first and the host's memory and suites outlive
// the plug-in.
PhotoshopHost::~PhotoshopHost() {
    // The plug-in's globals live as long as it is loaded.
    if (pluginData_) suites_.dispose(reinterpret_cast<Handle>(pluginData_));
}

SPBasicSuite* PhotoshopHost::basicSuite() { return const_cast<SPBasicSuite*>(registry_.basicSuite()); }

// Only the last extension counts and case is ignored: "Photo.TIF" matches an entry "tif", and
// "a.tar.gz" is looked up as "gz".
bool PhotoshopHost::readsExtensionOf(const std::string& path) const {
    std::string ext = std::filesystem::path(path).extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    for (const std::string& e : info_.readExtensions)
        if (lower(e) == lower(ext)) return true;
    return false;
}

// The suites are made current before each call because their procedures carry no context and
// another host may have been active. The result starts as noErr, so a plug-in that writes nothing
// counts as having succeeded. Passing the address of pluginData_ lets globals made in one call
// reach the next.
int16_t PhotoshopHost::call(int16_t selector, void* block) {
    suites_.activate();
    int16_t result = noErr;
    entry_(selector, block, &pluginData_, &result);
    return result;
}

int16_t PhotoshopHost::about(std::vector<std::string>* problems) {
    AboutRecord about{nullptr, basicSuite(), this};
    const intptr_t before = pluginData_;
    const int16_t result = call(formatSelectorAbout, &about);
    if (problems && pluginData_ != before) problems->push_back("about changed the plug-in's globals");
    return result;
}

// No open is in progress here, so the record has no advanceState, progress or revert callbacks,
// and its file handle is invalid.
int16_t PhotoshopHost::callSelector(int16_t selector) {
    FormatRecord record{};
    record.handleProcs = suites_.handleProcs();
    record.bufferProcs = suites_.bufferProcs();
    record.propertyProcs = suites_.propertyProcs();
    record.sSPBasic = basicSuite();
    record.plugInRef = this;
    record.dataFork = reinterpret_cast<intptr_t>(INVALID_HANDLE_VALUE);
    return call(selector, &record);
}

OpenReport PhotoshopHost::open(const std::string& path, const OpenOptions& options) {
    OpenReport report;
    report.file = path;
    std::error_code ec;
    // The canonical path is the key for stored revertInfo, so a relative and an absolute spelling
    // of the same file find the same entry.
    const std::string key = std::filesystem::weakly_canonical(path, ec).string();

    if (!readsExtensionOf(path)) {
        report.problems.push_back("no format plug-in reads files named " + path);
        report.refused = true;
        return report;
    }
    // Both baselines are taken before the host opens the file. The misuse list carries over from
    // earlier opens, so its size now marks where this open's entries begin.
    const int filesAtStart = KestrixFiles_OpenHandleCount();
    const size_t misuseAtStart = memory_.misuse().size();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        report.problems.push_back("cannot open " + path);
        report.refused = true;
        return report;
    }

    suites_.faults = MemoryFaults{options.faults.handleNewFails, options.faults.allocateNoBuffer,
                                  options.faults.allocateError};
    suites_.clearProblems();
    // Set on each open, not just when the fault is on, so that a suite hidden for one open is back
    // for the next.
    registry_.setAvailable(kPSHandleSuite, kPSHandleSuiteVersion1, !options.faults.noBasicHandleSuite);

    // A copy, so the faults below change the buffer suite for this open alone and leave the shared
    // one intact.
    BufferProcs bufferProcs = *suites_.bufferProcs();
    if (options.faults.bufferProcCount >= 0) bufferProcs.numBufferProcs = options.faults.bufferProcCount;
    if (options.faults.noAllocateProc) bufferProcs.allocateProc = nullptr;

    FormatRecord record{};
    record.progressProc = progressProc;
    record.maxData = 1 << 30;
    record.advanceState = advanceStateProc;
    record.handleProcs = options.faults.noHandleSuite ? nullptr : suites_.handleProcs();
    record.bufferProcs = options.faults.noBufferSuite ? nullptr : &bufferProcs;
    record.propertyProcs = options.faults.noPropertySuite ? nullptr : suites_.propertyProcs();
    record.hostNewHdl = options.faults.noRevertSupport ? nullptr : hostNewHandleProc;
    record.hostDisposeHdl = options.faults.noRevertSupport ? nullptr : hostDisposeHandleProc;
    record.dataFork = reinterpret_cast<intptr_t>(file);
    record.tileHeight = options.tileHeight;
    record.sSPBasic = basicSuite();
    record.plugInRef = this;

    // Bytes given in the options win over stored ones, and an empty vector still counts as given,
    // since only an unset optional leads to the lookup.
    std::optional<std::vector<uint8_t>> revert = options.revertInfo;
    if (!revert) {
        auto it = revertInfos_.find(key);
        if (it != revertInfos_.end()) revert = it->second;
    }
    if (revert && !options.faults.noRevertSupport) record.revertInfo = suites_.newHandle(*revert, "document");

    // The session lives on this stack frame, so gSession and suites_.properties have to be cleared
    // before open() returns.
    OpenSession session;
    session.record = &record;
    session.report = &report;
    session.faults = options.faults;
    session.suites = &suites_;
    suites_.properties = &session;
    gSession = &session;

    // Keys are released first so that the plug-in sees exactly those the options ask for.
    KestrixUser_ReleaseAllKeys();
    if (options.shift) KestrixUser_SetKey(VK_LSHIFT, TRUE);
    if (options.ctrl) KestrixUser_SetKey(VK_RCONTROL, TRUE);
    for (int key : options.keys) KestrixUser_SetKey(key, TRUE);

    auto step = [&](int16_t selector) {
        moveFileToEnd(file);  // the plug-in positions the file itself
        // Armed right before the call, so the failure falls in read continue and not in the
        // selectors before it.
        if (selector == formatSelectorReadContinue && options.faults.failHeaderReadInContinue)
            KestrixFaults_FailReadFile(1);
        const int16_t result = call(selector, &record);
        report.selectors.push_back({selectorName(selector), selector, result});
        return result;
    };

    bool ok = step(formatSelectorFilterFile) == noErr;
    if (ok) ok = step(formatSelectorReadPrepare) == noErr;
    // Kept apart from ok because read finish is owed once read start has succeeded, even if the
    // description is refused or read continue fails.
    const bool started = ok && step(formatSelectorReadStart) == noErr;
    ok = started;
    bool described = false;
    // Non-null data is how the plug-in asks for read continue; without it no pixels would arrive.
    if (ok && !record.data) {
        report.problems.push_back("read start succeeded but did not ask for read continue");
        ok = false;
    }
    if (ok) {
        std::string why;
        described = describeDocument(record, info_, options.maxDocumentSamples, report.document, why);
        if (!described) {
            report.problems.push_back(why);
            ok = false;
        }
        session.documentReady = described;
    }
    if (ok) {
        // One continue is expected; more are taken while the plug-in asks.
        for (int n = 0; record.data && n < 1000; ++n) {
            // The plug-in ends the loop by setting data to null. The limit of 1000 turns stops one
            // that does not, and the check after the loop then reports the pointer.
            if (step(formatSelectorReadContinue) != noErr) {
                ok = false;
                break;
            }
        }
        if (record.data) {
            report.dataLeftNull = false;
            report.problems.push_back("the record's data was left set after read continue");
        }
    }
    if (started && step(formatSelectorReadFinish) != noErr) ok = false;

    KestrixUser_ReleaseAllKeys();
    KestrixFaults_Reset();
    gSession = nullptr;
    suites_.properties = nullptr;
    CloseHandle(file);

    // Before the document's handles go: none may be left locked, the revertInfo
    // and the plug-in's globals included.
    for (std::string& locked : memory_.lockedHandles()) {
        report.problems.push_back(std::move(locked));
        ++report.handlesLeftLocked;
    }

    // Close the document, keeping its revertInfo for a later revert.
    Document& d = report.document;
    // The plug-in may have made or replaced this handle, so it is checked before use. The bytes
    // are stored even if the read failed, and the next open of the file hands them back unless its
    // options supply others.
    if (record.revertInfo) {
        if (suites_.isHandle(record.revertInfo)) {
            d.hasRevertInfo = true;
            d.revertInfo = suites_.bytesOf(record.revertInfo);
            revertInfos_[key] = d.revertInfo;
            suites_.dispose(record.revertInfo);
        } else {
            report.problems.push_back("revertInfo is not a host handle");
        }
    }
    if (session.xmpHandle) suites_.dispose(session.xmpHandle);

    // all_of is true for an empty list, so a document that was not described would pass as
    // complete without the first test.
    const bool complete = described && std::all_of(d.rowDelivered.begin(), d.rowDelivered.end(),
                                                   [](bool b) { return b; });
    if (ok && !complete) report.problems.push_back("not every row of the document was delivered");
    // Incomplete is not the same as refused: if all selectors succeed but the last band is
    // missing, both refused and opened are false.
    report.refused = !ok;

    for (const std::string& p : suites_.problems()) report.problems.push_back(p);
    const std::vector<std::string> misuse = memory_.misuse();
    for (size_t i = misuseAtStart; i < misuse.size(); ++i) report.problems.push_back("memory: " + misuse[i]);
    const Handle globals = reinterpret_cast<Handle>(pluginData_);
    // Counted after the host has disposed of the revertInfo and XMP handles, so what remains
    // belongs to the plug-in. Its globals are meant to survive between opens and are taken off
    // again: globals plus one forgotten handle count as 2, then 1.
    for (const BlockInfo& block : memory_.outstanding()) {
        if (block.kind == BlockKind::Buffer) ++report.buffersOutstanding;
        else if (block.kind == BlockKind::Handle) ++report.handlesOutstanding;
    }
    if (globals && suites_.isHandle(globals)) --report.handlesOutstanding;
    if (report.buffersOutstanding) report.problems.push_back("buffers left allocated by the plug-in");
    if (report.handlesOutstanding) report.problems.push_back("handles left allocated by the plug-in");
    report.suitesUnreleased = registry_.unreleased();
    if (!report.suitesUnreleased.empty()) report.problems.push_back("suites acquired and not released");
    // The host closed its own file handle above, so a positive difference comes from handles
    // opened during the selectors.
    report.fileHandlesLeftOpen = KestrixFiles_OpenHandleCount() - filesAtStart;
    if (report.fileHandlesLeftOpen > 0) report.problems.push_back("file handles left open");

    // Has to come after the last check, since a single problem of any kind, even a leak after a
    // good read, keeps opened false.
    report.opened = ok && complete && report.problems.empty();
    return report;
}

}  // namespace kestrix::host::photoshop
