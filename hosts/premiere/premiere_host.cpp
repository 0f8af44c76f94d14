/*
 * Loads a plug-in library, checks its IMPT resource and finds its entry points, then carries
 * selector calls into it. importerCall and exporterCall cast the stored entry pointer and add the
 * matching standard parameters; both go through callEntry, which applies the current faults, makes
 * this host's suites the active ones, calls the plug-in and records the result. Findings collect
 * in problems_ until takeProblems() empties it, while leaks are worked out afresh whenever
 * endOfRunProblems() or accounting() asks.
 */
#include "hosts/premiere/premiere_host.h"

#include <algorithm>
#include <cstring>

#include "hosts/common/host_error.h"
#include "hosts/common/pipl_reader.h"
#include "hosts/premiere/premiere_suites.h"
#include "sdk/premiere/impt_resource.h"
#include "sdk/win32/kestrix_faults.h"

namespace kestrix::host::premiere {

// Members are initialised in the order the class declares them, so the settings, faults, source,
// memory and registry exist before the suites that refer to them. The library comes after the
// suites and is therefore destroyed before them.
PremiereHost::PremiereHost(const std::string& pluginPath, const HostSettings& settings)
    : settings_(settings),
      registry_(memory_),
      suites_(std::make_unique<PremiereSuites>(memory_, registry_, settings_, faults_, source_)),
      library_(pluginPath) {
    handlesAtStart_ = KestrixFiles_OpenHandleCount();
    const ResourceData impt = library_.resource(kPrIMPTResourceType, kPrIMPTResourceID);
    if (!impt) throw HostError(pluginPath + ": no IMPT resource " + std::to_string(kPrIMPTResourceID));
    // The exact size is required before any byte is read, since the reads below use fixed offsets
    // without checks of their own.
    if (impt.size != kPrIMPTResourceSize)
        throw HostError(pluginPath + ": the IMPT resource has " + std::to_string(impt.size) + " bytes, not " +
                        std::to_string(kPrIMPTResourceSize));
    if (impt.data[0] != 0 || impt.data[1] != 0) throw HostError(pluginPath + ": the IMPT resource does not start with 0");
    resource_.bytes.assign(impt.data, impt.data + impt.size);
    const uint8_t* type = impt.data + kPrIMPTFileTypeOffset;
    // Lowest byte first: bytes 01 02 03 04 give 0x04030201. Each byte is widened to unsigned
    // before its shift, so a top byte of 0x80 or more does not shift into a sign bit.
    resource_.fileType = csSDK_uint32(type[0]) | csSDK_uint32(type[1]) << 8 | csSDK_uint32(type[2]) << 16 |
                         csSDK_uint32(type[3]) << 24;
    importerEntry_ = library_.symbol(kPrImporterEntryName);
    if (!importerEntry_) throw HostError(pluginPath + ": does not export " + kPrImporterEntryName);
    // May stay null, as an importer-only library is accepted; exporterCall throws when it is.
    exporterEntry_ = library_.symbol(kPrExporterEntryName);
}

PremiereHost::~PremiereHost() {
    // Done in the destructor body because the call still needs the suites and the loaded library,
    // which are destroyed after it.
    if (importerStarted_) shutdownImporter();
}

void PremiereHost::gatherProblems() {
    for (std::string& p : suites_->takeProblems()) problems_.push_back(std::move(p));
}

std::vector<std::string> PremiereHost::takeProblems() {
    gatherProblems();
    std::vector<std::string> out;
    out.swap(problems_);
    return out;
}

void PremiereHost::problem(const std::string& text) { problems_.push_back(text); }

std::vector<std::string> PremiereHost::endOfRunProblems() const {
    // Qualified because this member function hides the namespace function of the same name.
    std::vector<std::string> out = kestrix::host::endOfRunProblems(memory_, &registry_, handlesAtStart_);
    for (PPixHand frame : suites_->frames.live())
        out.push_back("frame made by " + suites_->frames.creator(frame) + " not disposed");
    for (uint32_t renderer : suites_->renderer.liveRenderers())
        out.push_back("video renderer " + std::to_string(renderer) + " not released");
    return out;
}

Json PremiereHost::accounting() const {
    Json out = runReport(memory_, &registry_, handlesAtStart_);
    out["frames"] = suites_->frames.liveCount();
    out["renderers"] = suites_->renderer.liveRenderers().size();
    out["problems"] = endOfRunProblems();
    return out;
}

void PremiereHost::applyFaults() {
    // Restoring comes first, so a suite missing both before and now ends up unavailable, and one
    // dropped from the faults returns.
    for (const SuiteName& s : switchedOff_) registry_.setAvailable(s.name, s.version, true);
    for (const SuiteName& s : faults_.missingSuites) registry_.setAvailable(s.name, s.version, false);
    switchedOff_ = faults_.missingSuites;
    // Copied on each call, so a change made through faults() takes effect at the next selector.
    suites_->files.failOpen = faults_.failExportFileOpen;
    suites_->renderer.faults = faults_.render;
}

template <typename Entry, typename... Args>
prMALError PremiereHost::callEntry(Entry entry, const char* name, int32_t selector, Args... args) {
    applyFaults();
    suites_->activate();
    prMALError result = 0;
    try {
        result = entry(selector, args...);
    } catch (...) {
        // Nothing may leave an entry point; a real host would not survive this.
        problem(std::string("an exception left the plug-in in ") + name);
        // Stands in for the result the plug-in never returned, and is recorded in calls_ like any
        // other.
        result = INT32_MIN;
    }
    calls_.push_back({name, selector, result});
    gatherProblems();
    return result;
}

prMALError PremiereHost::importerCall(const char* name, int32_t selector, void* param1, void* param2) {
    return callEntry(reinterpret_cast<xImportEntryProc>(importerEntry_), name, selector, suites_->importerParms(),
                     param1, param2);
}

prMALError PremiereHost::exporterCall(const char* name, int32_t selector, void* record) {
    // Thrown before callEntry, so the attempt leaves no entry in calls_.
    if (!exporterEntry_) throw HostError(library_.path() + ": does not export " + kPrExporterEntryName);
    return callEntry(reinterpret_cast<xSDKExportProc>(exporterEntry_), name, selector, suites_->exporterParms(),
                     record);
}

prMALError PremiereHost::callImporter(int32_t selector, void* param1, void* param2) {
    return importerCall("other", selector, param1, param2);
}

prMALError PremiereHost::callExporter(int32_t selector, void* record) { return exporterCall("other", selector, record); }

csSDK_uint32 PremiereHost::exporterID() const { return PremiereSuites::kExporterID; }

void PremiereHost::setPictures(std::vector<kestrix::png::Image> pictures) { suites_->renderer.setPictures(std::move(pictures)); }

void PremiereHost::setRenderedPixelAspect(std::optional<std::pair<uint32_t, uint32_t>> ratio) {
    suites_->renderer.setPixelAspect(ratio);
}

const ParamStore& PremiereHost::params() const { return suites_->params; }

}  // namespace kestrix::host::premiere
