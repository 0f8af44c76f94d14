// The simulated After Effects: loads an AEGP plug-in the way After Effects does
// (its PiPL's kind 'AEgx', the entry point its '8664' property names), calls the
// entry with a basic suite that offers exactly the suites below at their
// versions, keeps the file module it registers, and calls the module's table
// for import, project save and load, and output. Every call is recorded with
// its result and checked: suites released, no file left open, no handle left
// locked, no world made and kept, row padding untouched. The run ends with the
// death hook and a check that everything the plug-in had is freed.
//
// Offered suites: "AEGP Register Suite" 6, "AEGP Utility Suite" 11, "AEGP IO In
// Suite" 5, "AEGP IO Out Suite" 7, "AEGP Memory Suite" 1, "AEGP Iterate Suite" 1,
// "PF World Suite" 2, "PF World Transform Suite" 1 (and the basic suite itself).
//
// One host at a time: the suites' functions act on the most recent host.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hosts/aftereffects/call_log.h"
#include "hosts/aftereffects/memory_suite.h"
#include "hosts/aftereffects/registration_suites.h"
#include "hosts/aftereffects/specs.h"
#include "hosts/aftereffects/world_image.h"
#include "hosts/common/host_memory.h"
#include "hosts/common/plugin_library.h"
#include "hosts/common/png_file.h"
#include "hosts/common/suite_registry.h"
#include "sdk/aftereffects/ae_errors.h"
#include "sdk/aftereffects/aegp_entry.h"
#include "sdk/aftereffects/aeio_depths.h"

namespace kestrix::host::aftereffects {

class IterateSuite;
class WorldSuites;
class SpecSuites;
struct HostCallbacks;

// The result recorded for an entry the host never called.
constexpr A_Err kNotCalled = -100000;

// What the PiPL says.
struct PluginProperties {
    int32_t kind = 0;           // 'kind'
    std::string name;           // 'name'
    std::string category;       // 'catg'
    int32_t version = 0;        // 'vers'
    std::string entryPoint;     // '8664'
    std::vector<int32_t> keys;  // every property key, in order
};

struct LoadOptions {
    AEGP_PluginID entryId = 7;        // the identifier passed to the entry point
    AEGP_PluginID assignedId = 42;    // the one AEGP_RegisterWithAEGP hands out
    bool nullBasicSuite = false;      // fault: the entry gets a null basic suite
    std::vector<std::string> missingSuites;  // fault: suites refused during the entry
    RegistrationFaults faults;
    int iterateThreads = 0;           // threads per iteration; 0: the processors, 2 to 8
    A_long worldPadding = 16;         // bytes after each row's pixels in every world
};

// The stand-in's disk faults (kestrix_faults.h), switched on for a call.
struct DiskFaults {
    int failCreateFile = 0;    // the next n CreateFile calls fail
    int64_t writeLimit = -1;   // bytes WriteFile still writes, then the disk is full
    int failReadFile = 0;      // the next n ReadFile calls fail
    int failCloseHandle = 0;   // the next n CloseHandle calls fail
    int failSeek = 0;          // the next n SetFilePointerEx calls fail
    int failFlush = 0;         // the next n FlushFileBuffers calls fail
};

// Faults for the calls into the module. They are switched on afresh at the start
// of each call they cover and off at its end.
struct HostFaults {
    std::string during;                       // the entry they cover ("AEIO_OutputFrame"); empty: every entry
    std::vector<std::string> missingSuites;   // suites refused by name
    MemoryFaults memory;
    int refuseAllocationsAfter = -1;          // after this many more allocations every one is refused
    bool newWorldFails = false;
    DiskFaults disk;
};

struct Verbiage {
    std::string type;
    std::string subType;
};

struct Message {
    A_long error = 0;
    std::string text;
};

// One draw of a frame.
struct DrawRequest {
    WorldDepth depth = WorldDepth::Bits8;
    A_long width = 0;                 // 0: the footage's width as the in-spec holds it
    A_long height = 0;
    A_long abortAtRow = -1;           // the abort check answers abortCode when polled after this row or a later one
    A_Err abortCode = PF_Interrupt_CANCEL;
    bool noAbortFunction = false;     // the interrupt functions carry no abort0
    bool noInterruptRefcon = false;   // the interrupt functions carry no refcon
};

struct DrawStats {
    int abortPolls = 0;               // abort0 calls
    A_long abortAnsweredAfterRow = -1;  // the row after which abort0 first answered non-zero
    int progressCalls = 0;
};

// Entries that do nothing in the module: what a call returned and whether it
// wrote to its out-parameters (the host fills them with a pattern first).
struct StubResult {
    A_Err result = kNotCalled;
    bool wroteOutputs = false;
    A_long filesPerFrame = -1;        // entry 37's count
};

struct ImportOptions {
    DrawRequest draw;
    bool drawFrame = true;
    bool projectRoundTrip = false;    // flatten, dispose, restore the in-spec and inflate before drawing
    bool sequenceOptions = false;     // call AEIO_SeqOptionsDlg
    HostFaults faults;
};

struct ImportReport {
    std::string file;
    bool importable = false;
    InSpec inSpec;                    // as the module left it after init (and the project load)
    std::optional<std::vector<uint8_t>> options;  // the in-spec's options after init
    Verbiage info;
    std::optional<std::vector<uint8_t>> flatOptions;
    std::optional<std::vector<uint8_t>> optionsAfterLoad;
    Verbiage infoAfterLoad;
    bool drawn = false;               // the draw returned 0
    WorldImage frame;                 // the world after the draw
    DrawStats draw;
    std::vector<Message> messages;
    std::vector<CallRecord> calls;
    std::vector<std::string> problems;

    A_Err resultOf(const std::string& entry) const;  // the last call of the entry, or kNotCalled
    bool ok() const;                  // importable, every call 0, no problem
};

struct OutputSettings {
    std::string pathPattern;          // a '#' run is each frame's number: "out/plate_####.dpx"
    long firstFrame = 0;
    A_short depth = AEIO_Depth_32;
    std::optional<A_Fixed> fps = A_Fixed(24) << 16;
    FIEL_Label interlace = {FIEL_Tag, FIEL_Label_VERSION, FIEL_Type_FRAME_RENDERED, FIEL_Order_UPPER_FIRST, 0};
    A_Ratio hsf = {1, 1};
    std::optional<std::vector<uint8_t>> earlierOptions;  // options the out-spec has before AEIO_InitOutputSpec
};

struct ExportOptions {
    OutputSettings output;
    std::optional<std::string> dialogScript;  // run the options dialog with this user script
    std::vector<WorldImage> frames;   // rendered frames, written as they are
    std::vector<kestrix::png::Image> pngFrames;  // or images rendered at the output's depth
    bool projectRoundTrip = false;    // flatten the options, dispose, restore from the flat copy
    HostFaults faults;
};

struct ExportReport {
    AEIO_SupportedDepthFlags depths = 0;
    bool dialogShown = false;
    std::optional<bool> userInteracted;  // unset: the module did not write it
    std::string dialogTranscript;
    A_short depth = 0;                // the output's depth code after the dialog
    std::optional<std::vector<uint8_t>> options;  // the out-spec's options before the frames
    Verbiage info;
    std::optional<std::vector<uint8_t>> flatOptions;
    std::vector<std::string> files;   // the file of each frame handed to the module
    std::vector<CallRecord> calls;
    std::vector<std::string> problems;

    A_Err resultOf(const std::string& entry) const;
    bool ok() const;
};

struct ShutdownReport {
    bool deathHookCalled = false;
    A_Err deathHookResult = kNotCalled;
    unsigned poolThreadsAfter = 0;
    std::string leakReport;           // one line per block still allocated
    std::vector<std::string> problems;  // every problem of the run and of the end checks
    bool clean() const { return problems.empty(); }
};

class AfterEffectsHost {
public:
    // Loads the plug-in and calls its entry point. Throws HostError when the
    // library is not an After Effects general plug-in this host can load.
    explicit AfterEffectsHost(const std::string& pluginPath, const LoadOptions& options = {});
    ~AfterEffectsHost();  // shutdown() unless done, then unloads
    AfterEffectsHost(const AfterEffectsHost&) = delete;
    AfterEffectsHost& operator=(const AfterEffectsHost&) = delete;

    const PluginProperties& plugin() const { return properties_; }
    const Registration& registration() const { return registration_; }
    bool hasModule() const { return registration_.hasModule(); }

    // Whole operations.
    ImportReport importFile(const std::string& path, const ImportOptions& options = {});
    ExportReport exportFrames(const ExportOptions& options);
    // Ends the run: disposes what is still alive, calls the death hook, checks
    // that nothing is left. Later calls return the same report.
    ShutdownReport shutdown();

    // Single entries. Each throws HostError when the plug-in registered no module.
    InSpec& newInSpec(const std::string& path = {});
    // A new in-spec with the host's part of `saved` (as a project holds it), no options.
    InSpec& restoreInSpec(const InSpec& saved);
    OutSpec& newOutSpec(const std::string& path = {});
    A_Err verifyFileImportable(const std::string& path, bool& importable);
    A_Err initInSpecFromFile(InSpec& in, const std::string& path);
    A_Err getInSpecInfo(InSpec& in, Verbiage& info);
    // The host keeps the flat bytes and frees the handle; none when the module made none.
    A_Err flattenOptions(InSpec& in, std::optional<std::vector<uint8_t>>& flat);
    // A handle holding `flat` (null when unset) for the call, freed by the host after.
    A_Err inflateOptions(InSpec& in, const std::optional<std::vector<uint8_t>>& flat);
    A_Err drawSparseFrame(InSpec& in, const DrawRequest& request, WorldImage& frame, DrawStats* stats = nullptr);
    // Draws each in-spec into a world of its own, all at once, each on a thread of
    // its own (as a host rendering several frames in parallel does), in one
    // recorded call; no interrupt functions. Results and frames in the order of `specs`.
    std::vector<A_Err> drawConcurrently(const std::vector<InSpec*>& specs, const DrawRequest& request,
                                        std::vector<WorldImage>& frames);
    // Out-flags the module may leave alone come back unset when it did not write them.
    A_Err seqOptionsDialog(InSpec& in, std::optional<bool>* userInteracted = nullptr);
    A_Err disposeInSpec(InSpec& in);

    A_Err initOutputSpec(OutSpec& out, std::optional<bool>* userInteracted = nullptr);
    A_Err getFlatOutputOptions(OutSpec& out, std::optional<std::vector<uint8_t>>& flat);
    // The user is the stand-in's dialog script (kestrix_user.h); `transcript` gets
    // what the dialog showed and what was done in it.
    A_Err userOptionsDialog(OutSpec& out, const std::string& script, std::optional<bool>& userInteracted,
                            std::string* transcript = nullptr);
    A_Err getOutputInfo(OutSpec& out, Verbiage& info);
    A_Err getDepths(OutSpec& out, AEIO_SupportedDepthFlags& which);
    // Writes the frame (a world made from it) to out.path.
    A_Err outputFrame(OutSpec& out, const WorldImage& frame);
    // Hands the out-spec's options handle (null when none) to the module.
    A_Err disposeOutputOptions(OutSpec& out);
    // One of the entries that do nothing: 1, 5, 6, 9-13, 19-23, 25-29, 31, 33-43.
    // Throws HostError for another index.
    StubResult callStubEntry(int index);

    // A new handle holding `bytes`, attached to the in-spec as its options (the
    // plug-in's, as a project restores them).
    void attachOptions(InSpec& in, const std::vector<uint8_t>& bytes);
    void attachOptions(OutSpec& out, const std::vector<uint8_t>& bytes);
    std::optional<std::vector<uint8_t>> optionsOf(const InSpec& in) const;
    std::optional<std::vector<uint8_t>> optionsOf(const OutSpec& out) const;

    // Faults for the calls that follow, until cleared.
    void setFaults(const HostFaults& faults) { faults_ = faults; }
    void clearFaults() { faults_ = HostFaults{}; }
    void setIterateThreads(int threads);

    std::vector<CallRecord> calls() const { return log_.history(); }
    std::vector<std::string> problems() const { return log_.problems(); }
    std::vector<MemoryEvent> memoryEvents() const { return memorySuite_->events(); }
    std::vector<Message> messages() const;
    HostMemory& memory() { return memory_; }
    SuiteRegistry& suites() { return registry_; }

private:
    class CallScope;
    template <typename Call>
    A_Err callEntry(int index, Call&& call);
    void requireModule() const;
    void applyFaults(const std::string& entry);
    void resetFaults();
    void runEntryPoint(AEGP_PluginInitFuncPrototype entry, const LoadOptions& options);
    // A whole operation: its faults, and at its end the calls and problems since its
    // start. Every spec of an operation is gone at its end, so a block made since
    // its start and still allocated is a problem.
    struct Operation {
        size_t calls;
        size_t problems;
        uint64_t allocations;
        HostFaults faults;  // the host's faults before the operation
    };
    Operation beginOperation(const HostFaults& faults);
    void endOperation(const Operation& op, const std::string& name, std::vector<CallRecord>& calls,
                      std::vector<std::string>& problems);
    // The bytes of a flat handle the module handed over, which the host then frees.
    std::optional<std::vector<uint8_t>> takeFlatHandle(AEIO_Handle flat, AEGP_MemHandle options);
    void replaceOptions(AEGP_MemHandle& slot, const std::vector<uint8_t>& bytes);

    HostMemory memory_;
    SuiteRegistry registry_;
    CallLog log_;
    Registration registration_;
    std::unique_ptr<MemorySuite> memorySuite_;
    std::unique_ptr<IterateSuite> iterateSuite_;
    std::unique_ptr<WorldSuites> worldSuites_;
    std::unique_ptr<SpecSuites> specSuites_;
    std::unique_ptr<RegistrationSuites> registrationSuites_;
    std::unique_ptr<HostCallbacks> callbacks_;
    HostFaults faults_;
    int filesAtStart_ = 0;
    std::optional<ShutdownReport> shutdown_;
    PluginProperties properties_;
    std::unique_ptr<PluginLibrary> library_;
};

}  // namespace kestrix::host::aftereffects
