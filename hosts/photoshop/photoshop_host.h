// The simulated Photoshop: loads a format plug-in the way Photoshop does,
// opens files through it into documents, and reports what happened.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/common/host_memory.h"
#include "hosts/common/plugin_library.h"
#include "hosts/common/suite_registry.h"
#include "hosts/photoshop/photoshop_suites.h"
#include "hosts/photoshop/plugin_info.h"

namespace kestrix::host::photoshop {

// Faults a test can switch on for one open.
struct HostFaults {
    bool noHandleSuite = false;      // the record carries no handle suite
    bool noBasicHandleSuite = false; // the basic suite offers no handle service either
    bool noBufferSuite = false;      // the record carries no buffer suite
    bool noPropertySuite = false;    // the record carries no property suite
    int16_t bufferProcCount = -1;    // when >= 0, the buffer suite's numBufferProcs
    bool noAllocateProc = false;     // the buffer suite's allocateProc is null
    bool handleNewFails = false;     // newProc (and the basic suite's New) return null
    OSErr allocateError = 0;         // allocateProc returns this error
    bool allocateNoBuffer = false;   // allocateProc returns noErr without a buffer
    int cancelAtBand = -1;           // advanceState returns userCanceledErr for this band (0 is the first)
    bool noRevertSupport = false;    // hostNewHdl is null: the host keeps no revertInfo
    bool failHeaderReadInContinue = false;  // the file's first read in read continue fails
};

struct OpenOptions {
    bool shift = false;              // keys held while the plug-in runs: left Shift,
    bool ctrl = false;               // right Control
    std::vector<int> keys;           // and these virtual keys
    // The document's revertInfo to hand over. Unset: what this host stored for
    // the same file earlier, if anything (a second open is then a revert).
    std::optional<std::vector<uint8_t>> revertInfo;
    int32_t tileHeight = 0;
    // Documents of more samples than this are refused by the host, as a real
    // one refuses what does not fit its memory.
    int64_t maxDocumentSamples = int64_t(1) << 28;
    HostFaults faults;
};

struct SelectorResult {
    std::string name;
    int16_t selector;
    int16_t result;
};

// The document as the plug-in delivered it: planes interleaved per pixel,
// samples as delivered (0..255 for 8-bit, 0..32768 for 16-bit documents).
// Grey documents have one colour plane, RGB documents three.
struct Document {
    int32_t width = 0;
    int32_t height = 0;
    int depth = 0;
    int imageMode = -1;
    int planes = 0;
    int transparencyPlane = 0;
    int transparencyMatting = 0;
    int32_t maxValue = 0;
    int16_t imageSizeV16 = 0;        // the record's 16-bit size, as the plug-in left it
    int16_t imageSizeH16 = 0;
    std::vector<uint16_t> samples;
    std::vector<bool> rowDelivered;
    bool hasXmp = false;
    std::vector<uint8_t> xmp;
    bool hasRevertInfo = false;
    std::vector<uint8_t> revertInfo;
};

struct OpenReport {
    std::string file;
    bool opened = false;             // every selector succeeded and the document is complete
    bool refused = false;            // the plug-in refused the file or the read (a result code)
    std::vector<SelectorResult> selectors;
    std::vector<std::pair<int32_t, int32_t>> bands;     // [first, last] rows
    std::vector<std::pair<int32_t, int32_t>> progress;  // (done, total)
    Document document;
    size_t handlesOutstanding = 0;   // live handles besides the plug-in's globals, after closing
    size_t buffersOutstanding = 0;
    size_t handlesLeftLocked = 0;    // live handles locked more often than unlocked, before closing
    std::vector<SuiteUse> suitesUnreleased;
    int fileHandlesLeftOpen = 0;
    bool dataLeftNull = true;        // the record's data pointer after the read
    std::vector<std::string> problems;  // host-side checks that failed
};

class PhotoshopHost {
public:
    // Loads the plug-in library and reads its PiPL. Throws HostError with the
    // reason when it is not a format plug-in this host can call.
    explicit PhotoshopHost(const std::string& pluginPath);
    ~PhotoshopHost();  // unloads the plug-in and frees what it left with the host

    const PluginInfo& plugin() const { return info_; }

    // Whether the PiPL says the plug-in reads files with this name's extension.
    bool readsExtensionOf(const std::string& path) const;

    // Opens a file: filter, read prepare, start, continue, finish.
    OpenReport open(const std::string& path, const OpenOptions& options = {});

    // The about selector. Returns its result; checks that no globals were made.
    int16_t about(std::vector<std::string>* problems = nullptr);

    // Calls one selector with a fresh record, for selectors the host never uses.
    int16_t callSelector(int16_t selector);

    HostMemory& memory() { return memory_; }
    SuiteRegistry& suites() { return registry_; }

    PhotoshopHost(const PhotoshopHost&) = delete;
    PhotoshopHost& operator=(const PhotoshopHost&) = delete;

private:
    int16_t call(int16_t selector, void* block);
    SPBasicSuite* basicSuite();

    HostMemory memory_;
    SuiteRegistry registry_;
    PhotoshopSuites suites_;
    PluginLibrary library_;
    void (*entry_)(int16_t, void*, intptr_t*, int16_t*) = nullptr;
    PluginInfo info_;
    intptr_t pluginData_ = 0;                 // the plug-in's globals, kept between calls
    std::map<std::string, std::vector<uint8_t>> revertInfos_;  // per document file
};

// Planes of a document's colour: 1 for grey, 3 for RGB, at 8 or 16 bits; 0
// for a depth and mode this host opens no document in.
int colourPlanesOf(int depth, int imageMode);

// Documents to files. The PNG is grey, or RGB, with the first plane past
// the colour as its alpha.
bool writeDocumentPng(const Document& document, const std::string& path, std::string& error);
bool writeDocumentXmp(const Document& document, const std::string& path, std::string& error);

}  // namespace kestrix::host::photoshop
