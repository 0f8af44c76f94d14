/*
 * Loads an After Effects plug-in into this process, plays the host for its file module and logs
 * what the module does wrong. The constructor puts the suites in place, checks the PiPL and runs
 * the entry point, which registers the module's function table. After that, calls into the table
 * go through callEntry, which opens a CallScope: it switches the requested faults on, and after
 * the call switches them off and looks for suites, files, locks and worlds left behind. The module
 * calls back through plain C functions, which find their state through a process-wide pointer and
 * share it under a mutex. shutdown disposes the specs still live, runs the death hook and gathers
 * the report; table entries cannot be called after it.
 */
#include "hosts/aftereffects/aftereffects_host.h"

#include <IlmThreadPool.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "hosts/aftereffects/aeio_entries.h"
#include "hosts/aftereffects/ascii_text.h"
#include "hosts/aftereffects/iterate_suite.h"
#include "hosts/aftereffects/spec_suites.h"
#include "hosts/aftereffects/world_suites.h"
#include "hosts/common/host_error.h"
#include "hosts/common/json_report.h"
#include "hosts/common/pipl_reader.h"
#include "hosts/common/user_input.h"
#include "hosts/common/utf16_text.h"
#include "sdk/aftereffects/ae_pipl.h"
#include "sdk/aftereffects/aegp_io_in_suite.h"
#include "sdk/aftereffects/aegp_io_out_suite.h"
#include "sdk/aftereffects/aegp_iterate_suite.h"
#include "sdk/aftereffects/aegp_memory_suite.h"
#include "sdk/aftereffects/aegp_register_suite.h"
#include "sdk/aftereffects/aegp_utility_suite.h"
#include "sdk/aftereffects/pf_world_suite.h"
#include "sdk/aftereffects/pf_world_transform_suite.h"
#include "sdk/win32/kestrix_faults.h"
#include "sdk/win32/kestrix_user.h"

namespace kestrix::host::aftereffects {

namespace {

// A suite under the name and version it is registered with. Faults name a suite without its
// version, so applyFaults looks the version up here.
struct OfferedSuite {
    const char* name;
    int32_t version;
};

// Exactly what this host offers.
const OfferedSuite kOffered[] = {
    {kAEGPRegisterSuite, kAEGPRegisterSuiteVersion6}, {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11},
    {kAEGPIOInSuite, kAEGPIOInSuiteVersion5},         {kAEGPIOOutSuite, kAEGPIOOutSuiteVersion7},
    {kAEGPMemorySuite, kAEGPMemorySuiteVersion1},     {kAEGPIterateSuite, kAEGPIterateSuiteVersion1},
    {kPFWorldSuite, kPFWorldSuiteVersion2},           {kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1},
};

// The interface version this host passes to the entry point.
constexpr A_long kMajorVersion = 1;
constexpr A_long kMinorVersion = 0;

// What out-parameters hold before a call, to see whether the module wrote them.
constexpr uint8_t kUnwritten = 0x5A;

// An out-flag as the module left it: unset when it was not written.
std::optional<bool> writtenFlag(A_Boolean flag) {
    // The pattern is neither 0 nor 1, so a module that writes either is told apart from one that
    // writes nothing. A module that wrote 0x5A itself would count as not having written.
    return flag == kUnwritten ? std::nullopt : std::optional<bool>(flag != 0);
}

// Clamped at 0 so that the conversion to unsigned cannot wrap. It is read before and after the
// entry point and again at shutdown, which shows whether the thread count changed in between.
unsigned poolThreads() {
    return static_cast<unsigned>(std::max(IlmThread::ThreadPool::globalThreadPool().numThreads(), 0));
}

}  // namespace

// State the host's callbacks (message function, interrupt functions) reach.
struct HostCallbacks {
    // Set before gCallbacks is pointed at this object, so the callbacks use it without a null
    // check.
    CallLog* log = nullptr;
    // Guards the fields below. The callbacks hold it for their whole run, because the module may
    // call them from several threads.
    std::mutex mutex;
    std::vector<Message> messages;
    // The draw in progress.
    bool drawing = false;
    // The thread that called drawSparseFrame; abort0 has to be called from this one.
    std::thread::id drawThread;
    DrawRequest request;
    DrawStats stats;
};

namespace {

// The state of the host constructed last. C callbacks such as the message function get no pointer
// of the host's own, so they have to find it here.
HostCallbacks* gCallbacks = nullptr;

extern "C" {

// Keeps the message for messages(). A null text is stored as an empty one, and bytes outside ASCII
// are logged as a problem without refusing the message.
A_Err hostMessage(A_long error, const A_char* text) {
    if (!gCallbacks) return A_Err_GENERIC;
    std::lock_guard<std::mutex> lock(gCallbacks->mutex);
    gCallbacks->log->note("msg_func");
    bool ascii = true;
    gCallbacks->messages.push_back({error, asciiOnly(text ? text : "", &ascii)});
    if (!ascii) gCallbacks->log->problem("the message text is not ASCII");
    return A_Err_NONE;
}

// Answers whether a draw should stop. Misuse is logged, but the poll is still answered. With
// abortAtRow 10, polls at rows 0 to 9 get A_Err_NONE and polls at row 10 or beyond get abortCode;
// a negative abortAtRow lets the draw run to its end.
A_Err hostAbort(void* refcon) {
    auto* c = gCallbacks;
    if (!c) return A_Err_NONE;
    std::lock_guard<std::mutex> lock(c->mutex);
    c->log->note("abort0");
    // Tested before anything is counted, so a poll outside a draw does not show up in the
    // statistics.
    if (!c->drawing) {
        c->log->problem("abort0 called outside a draw");
        return A_Err_NONE;
    }
    ++c->stats.abortPolls;
    if (refcon != c) c->log->problem("abort0 called with a refcon the host did not give");
    // Both the real thread and the index reported by the iterate suite are tested; an index above
    // 0 counts as another thread even if the thread id matches.
    if (std::this_thread::get_id() != c->drawThread || IterateSuite::runningThread() > 0)
        c->log->problem("abort0 called from a thread other than the one the host called");
    const A_long row = IterateSuite::runningIndex();
    if (c->request.abortAtRow >= 0 && row >= c->request.abortAtRow) {
        // Kept from the first refusal alone: if polls at rows 12 and 13 are both refused, the
        // statistic stays 12.
        if (c->stats.abortAnsweredAfterRow < 0) c->stats.abortAnsweredAfterRow = row;
        return c->request.abortCode;
    }
    return A_Err_NONE;
}

// Counts the call and lets the draw go on; stopping a draw is left to hostAbort. Calls made
// between draws are wiped when the next draw resets the statistics.
A_Err hostProgress(void*, A_long, A_long) {
    if (!gCallbacks) return A_Err_NONE;
    std::lock_guard<std::mutex> lock(gCallbacks->mutex);
    gCallbacks->log->note("progress0");
    ++gCallbacks->stats.progressCalls;
    return A_Err_NONE;
}

}  // extern "C"

}  // namespace

// One call into the plug-in: faults switched on for it, the log's record, and
// the checks a host makes when the call returns.
class AfterEffectsHost::CallScope {
public:
    // The counts are taken before the faults go on and before the module runs, so that only what
    // this call adds is held against it. Something may rightly stay open from one call to the
    // next, so the checks compare with these counts and not with zero. worldSuites_ must exist by
    // now, and applyFaults needs the same entry name that the log gets.
    CallScope(AfterEffectsHost& host, const std::string& entry)
        : host_(host),
          uses_(host.registry_.uses()),
          unknown_(host.registry_.unknownRequests().size()),
          files_(KestrixFiles_OpenHandleCount()),
          worlds_(host.worldSuites_->pluginWorlds()) {
        host_.log_.begin(entry);
        host_.applyFaults(entry);
    }

    // Has to be reached once on each path through a scope, since nothing else turns the faults off
    // or ends the log's record. The faults go off before the checks, so the host's own work after
    // the call does not run into them.
    CallRecord finish(A_Err result) {
        host_.log_.returned();  // unless the call reported the module's return itself
        host_.resetFaults();
        check();
        return host_.log_.end(result);
    }

private:
    // Findings go into the log as problems; the result of the call stays as the module gave it.
    void check() {
        CallLog& log = host_.log_;
        for (const SuiteUse& after : host_.registry_.uses()) {
            int before = 0;
            for (const SuiteUse& u : uses_)
                if (u.name == after.name && u.version == after.version) before = u.acquired - u.released;
            // Compares suites still held, not acquisitions. With 1 held before, a call that brings
            // the totals to 5 acquired and 3 released leaves 2 held and is reported. A suite first
            // used in this call starts from 0.
            if (after.acquired - after.released > before)
                log.problem("suite \"" + after.name + "\" version " + std::to_string(after.version) +
                            " acquired and not released");
        }
        // The number of requests at the start serves as the index of the first new one, so a
        // request is reported under the call that made it and not again later.
        const std::vector<std::string> unknown = host_.registry_.unknownRequests();
        for (size_t i = unknown_; i < unknown.size(); ++i)
            log.problem("asked for suite " + unknown[i] + ", which this host does not offer");
        const int files = KestrixFiles_OpenHandleCount();
        // A call that closes a file opened by an earlier one lowers the count, which is no
        // problem; a rise is.
        if (files > files_) log.problem(std::to_string(files - files_) + " file handle(s) left open");
        // There is no earlier count to compare with here: a lock must not outlast the call, so a
        // handle that stays locked is reported again after the next one.
        for (const std::string& locked : host_.memory_.lockedHandles()) log.problem(locked);
        const size_t worlds = host_.worldSuites_->pluginWorlds();
        if (worlds > worlds_) log.problem(std::to_string(worlds - worlds_) + " world(s) of PF_NewWorld not disposed");
        host_.worldSuites_->checkPadding();
    }

    AfterEffectsHost& host_;
    std::vector<SuiteUse> uses_;
    size_t unknown_;
    int files_;
    size_t worlds_;
};

// The suites are built, activated and registered before the library is loaded, because the entry
// point asks for them. Throws HostError when the PiPL is absent or unreadable, is of another kind,
// names no 64-bit entry point or names one that is not exported. An error returned by the entry
// point itself does not throw; it is kept in registration_.
AfterEffectsHost::AfterEffectsHost(const std::string& pluginPath, const LoadOptions& options)
    : registry_(memory_), callbacks_(std::make_unique<HostCallbacks>()) {
    // Taken before the plug-in is loaded, so the end-of-run check in shutdown also counts handles
    // opened while loading.
    filesAtStart_ = KestrixFiles_OpenHandleCount();
    registration_.entryId = options.entryId;
    registration_.assignedId = options.assignedId;
    memorySuite_ = std::make_unique<MemorySuite>(memory_, log_);
    iterateSuite_ = std::make_unique<IterateSuite>(
        log_, options.iterateThreads > 0 ? options.iterateThreads : IterateSuite::defaultThreads());
    worldSuites_ = std::make_unique<WorldSuites>(memory_, log_);
    worldSuites_->setPadding(options.worldPadding);
    specSuites_ = std::make_unique<SpecSuites>(*memorySuite_, log_);
    registrationSuites_ = std::make_unique<RegistrationSuites>(log_, registration_, options.faults);
    memorySuite_->activate();
    iterateSuite_->activate();
    worldSuites_->activate();
    specSuites_->activate();
    registrationSuites_->activate();
    callbacks_->log = &log_;
    gCallbacks = callbacks_.get();

    // The basic suite reaches the module as a pointer, not by name. It is absent from kOffered, so
    // resetFaults does not make it available again.
    registry_.setAvailable(kSPBasicSuite, kSPBasicSuiteVersion, false);
    // These eight pairs of name and version have to match kOffered. A suite added here alone could
    // not be made missing by a fault, as applyFaults searches that table.
    registry_.add(kAEGPRegisterSuite, kAEGPRegisterSuiteVersion6, registrationSuites_->registerTable());
    registry_.add(kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11, registrationSuites_->utilityTable());
    registry_.add(kAEGPIOInSuite, kAEGPIOInSuiteVersion5, specSuites_->inTable());
    registry_.add(kAEGPIOOutSuite, kAEGPIOOutSuiteVersion7, specSuites_->outTable());
    registry_.add(kAEGPMemorySuite, kAEGPMemorySuiteVersion1, memorySuite_->table());
    registry_.add(kAEGPIterateSuite, kAEGPIterateSuiteVersion1, iterateSuite_->table());
    registry_.add(kPFWorldSuite, kPFWorldSuiteVersion2, worldSuites_->worldTable());
    registry_.add(kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1, worldSuites_->transformTable());

    library_ = std::make_unique<PluginLibrary>(pluginPath);
    const ResourceData resource = library_->resource(kPIPLResourceType, kPIPLResourceID);
    if (!resource) throw HostError(pluginPath + ": no PiPL resource " + std::to_string(kPIPLResourceID));
    std::string error;
    const std::optional<PiPL> pipl = readPiPL(resource.data, resource.size, &error);
    if (!pipl) throw HostError(pluginPath + ": " + error);
    for (const PiPLProperty& p : pipl->properties) {
        // Keys are kept in the order of the resource, including those not interpreted below. If a
        // property occurs twice, its last value counts.
        properties_.keys.push_back(p.key);
        if (p.key == PIKindProperty) properties_.kind = p.number();
        else if (p.key == PINameProperty) properties_.name = p.pascalString();
        else if (p.key == PICategoryProperty) properties_.category = p.pascalString();
        else if (p.key == PIVersionProperty) properties_.version = p.number();
    }
    properties_.entryPoint = pipl->entryPointName();
    // Checked before the entry point is looked up, so a plug-in of another kind is reported as
    // such and not as one with a missing export.
    if (properties_.kind != PIAEGeneralPluginKind)
        throw HostError(pluginPath + ": not an After Effects general plug-in (kind " + fourCCText(properties_.kind) + ")");
    if (properties_.entryPoint.empty()) throw HostError(pluginPath + ": the PiPL names no 64-bit entry point");
    auto entry = library_->entryPoint<AEGP_PluginInitFuncPrototype>(properties_.entryPoint);
    if (!entry) throw HostError(pluginPath + ": does not export " + properties_.entryPoint);
    runEntryPoint(entry, options);
}

AfterEffectsHost::~AfterEffectsHost() {
    try {
        // Disposing specs and running the death hook execute code of the module, so this has to
        // come before the library is unloaded.
        shutdown();
    } catch (...) {
        // a destructor does not throw; the report was not asked for
    }
    library_.reset();  // unload before the suites go
    // A host constructed later has put its own state here, and that one must stay reachable.
    if (gCallbacks == callbacks_.get()) gCallbacks = nullptr;
}

// Calls the plug-in's entry point once. The id it registers under is not known until the call is
// over, so the memory, world and spec suites are told the owner afterwards.
void AfterEffectsHost::runEntryPoint(AEGP_PluginInitFuncPrototype entry, const LoadOptions& options) {
    registration_.poolThreadsBefore = poolThreads();
    HostFaults entryFaults;
    // Has to equal the name given to CallScope below, or applyFaults would skip these faults.
    entryFaults.during = "GPMain_IO";
    entryFaults.missingSuites = options.missingSuites;
    faults_ = entryFaults;
    // Opened after faults_ is set, because its constructor applies them.
    CallScope scope(*this, "GPMain_IO");
    AEGP_GlobalRefcon global = nullptr;
    SPBasicSuite* basic = options.nullBasicSuite ? nullptr : const_cast<SPBasicSuite*>(registry_.basicSuite());
    const A_Err result = entry(basic, kMajorVersion, kMinorVersion, options.entryId, &global);
    registration_.entry = scope.finish(result);
    registration_.entryResult = result;
    registration_.poolThreadsAfter = poolThreads();
    // The missing suites of the load options are meant for the entry point alone; without this
    // line they would be kept for later calls, though `during` would not match.
    faults_ = HostFaults{};
    const std::string owner = MemorySuite::ownerName(registration_.pluginId());
    memorySuite_->setRegisteredId(registration_.pluginId());
    worldSuites_->setPluginOwner(owner);
    specSuites_->setPathOwner(owner);
}

// Both cases are mistakes of the caller and throw, in contrast to mistakes of the module, which
// are logged.
void AfterEffectsHost::requireModule() const {
    if (!hasModule()) throw HostError("the plug-in registered no file module");
    if (shutdown_) throw HostError("the host has shut down");
}

// An empty `during` matches any call, otherwise the name must be equal: with
// "AEIO_VerifyFileImportable" the other entries run without faults. A missing suite whose name is
// not in kOffered has no effect.
void AfterEffectsHost::applyFaults(const std::string& entry) {
    const HostFaults& f = faults_;
    if (!f.during.empty() && f.during != entry) return;
    for (const std::string& name : f.missingSuites)
        for (const OfferedSuite& s : kOffered)
            if (name == s.name) registry_.setAvailable(s.name, s.version, false);
    memorySuite_->setFaults(f.memory);
    // For this count and the write limit 0 is a real setting, so a negative number means off. The
    // other disk faults are off at 0.
    if (f.refuseAllocationsAfter >= 0) memory_.refuseAfter(f.refuseAllocationsAfter);
    worldSuites_->setNewWorldFails(f.newWorldFails);
    if (f.disk.failCreateFile) KestrixFaults_FailCreateFile(f.disk.failCreateFile);
    if (f.disk.writeLimit >= 0) KestrixFaults_LimitWrites(f.disk.writeLimit);
    if (f.disk.failReadFile) KestrixFaults_FailReadFile(f.disk.failReadFile);
    if (f.disk.failCloseHandle) KestrixFaults_FailCloseHandle(f.disk.failCloseHandle);
    if (f.disk.failSeek) KestrixFaults_FailSeek(f.disk.failSeek);
    if (f.disk.failFlush) KestrixFaults_FailFlush(f.disk.failFlush);
}

// Undoes whatever applyFaults can switch on, whether or not it did so for this call; a new kind of
// fault needs a line in both. faults_ itself is kept, so the next matching call gets the same
// faults afresh.
void AfterEffectsHost::resetFaults() {
    for (const OfferedSuite& s : kOffered) registry_.setAvailable(s.name, s.version, true);
    memorySuite_->setFaults(MemoryFaults{});
    memory_.clearRefusals();
    worldSuites_->setNewWorldFails(false);
    KestrixFaults_Reset();
}

// Runs `call` on the registered table inside a CallScope. If the slot is empty, that is logged and
// kNotCalled comes back without `call` being run, so out-parameters keep what the caller put in
// them. `call` runs before the scope's checks, and problems it logs belong to this entry's record.
template <typename Call>
A_Err AfterEffectsHost::callEntry(int index, Call&& call) {
    requireModule();
    CallScope scope(*this, aeioEntryName(index));
    if (!aeioEntrySet(registration_.functions, index)) {
        log_.problem(std::string("the module's function table has no ") + aeioEntryName(index));
        return scope.finish(kNotCalled).result;
    }
    // Built anew for each call and gone when it returns, so a change the module makes to it does
    // not reach the next call.
    AEIO_BasicData basic{0, registry_.basicSuite(), registration_.pluginId(), registration_.ioRefcon, hostMessage};
    const A_Err result = call(registration_.functions, &basic);
    return scope.finish(result).result;
}

void AfterEffectsHost::setIterateThreads(int threads) { iterateSuite_->setThreads(threads); }

std::vector<Message> AfterEffectsHost::messages() const {
    // The list is copied under the lock, since the module may add a message from another thread
    // meanwhile.
    std::lock_guard<std::mutex> lock(callbacks_->mutex);
    return callbacks_->messages;
}

// Specs.

InSpec& AfterEffectsHost::newInSpec(const std::string& path) {
    // The spec stays in specSuites_, and shutdown disposes it if the caller has not.
    InSpec& in = specSuites_->newInSpec();
    in.path = path;
    return in;
}

InSpec& AfterEffectsHost::restoreInSpec(const InSpec& saved) {
    InSpec& in = specSuites_->newInSpec();
    in = saved;
    // The copied handle still belongs to the saved spec; with both specs holding it, it could be
    // freed twice. The caller gives the new spec its options through attachOptions or
    // inflateOptions.
    in.options = nullptr;
    in.disposed = false;
    return in;
}

OutSpec& AfterEffectsHost::newOutSpec(const std::string& path) {
    OutSpec& out = specSuites_->newOutSpec();
    out.path = path;
    return out;
}

namespace {

// Called ahead of callEntry, so using a disposed spec throws at the caller and is not logged
// against the module.
void requireLive(bool disposed) {
    if (disposed) throw HostError("the in-spec was disposed");
}

}  // namespace

// The host makes the new handle but records it under the plug-in's name, because the module has to
// free it: the dispose calls report options still allocated afterwards. If no handle can be made,
// the slot is left null before the throw, not pointing at the released one.
void AfterEffectsHost::replaceOptions(AEGP_MemHandle& slot, const std::vector<uint8_t>& bytes) {
    memorySuite_->release(slot);
    slot = memorySuite_->newHostHandle(bytes.data(), bytes.size(), MemorySuite::ownerName(registration_.pluginId()),
                                       "project options");
    if (!slot) throw HostError("cannot make the options handle");
}

void AfterEffectsHost::attachOptions(InSpec& in, const std::vector<uint8_t>& bytes) {
    requireLive(in.disposed);
    replaceOptions(in.options, bytes);
}

void AfterEffectsHost::attachOptions(OutSpec& out, const std::vector<uint8_t>& bytes) {
    requireLive(out.disposed);
    replaceOptions(out.options, bytes);
}

std::optional<std::vector<uint8_t>> AfterEffectsHost::optionsOf(const InSpec& in) const {
    return memorySuite_->bytesOf(in.options);
}

std::optional<std::vector<uint8_t>> AfterEffectsHost::optionsOf(const OutSpec& out) const {
    return memorySuite_->bytesOf(out.options);
}

// Import entries.

A_Err AfterEffectsHost::verifyFileImportable(const std::string& path, bool& importable) {
    const std::u16string wide = toUtf16(path);
    A_Boolean answer = kUnwritten;
    const A_Err result = callEntry(44, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        const A_Err r = f.AEIO_VerifyFileImportable(basic, registration_.module.sig, wide.c_str(), &answer);
        // Looked at inside the callback, so that an empty table slot is not reported a second time
        // as a missing answer.
        if (answer == kUnwritten) log_.problem("the answer was not written");
        return r;
    });
    // An answer that was not written counts as no, including when the entry could not be called.
    importable = answer != 0 && answer != kUnwritten;
    return result;
}

A_Err AfterEffectsHost::initInSpecFromFile(InSpec& in, const std::string& path) {
    requireLive(in.disposed);
    in.path = path;
    const std::u16string wide = toUtf16(path);
    return callEntry(0, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        return f.AEIO_InitInSpecFromFile(basic, wide.c_str(), SpecSuites::handleOf(in));
    });
}

namespace {

// One text of a verbiage the host filled with a pattern: a text without its
// terminator, or with bytes outside ASCII (shown as '?'), is a problem.
std::string verbiageText(const A_char* text, size_t size, const char* field, CallLog& log) {
    // The search stops at the field's size. It has to come first, because asciiOnly is given no
    // size and relies on the terminator.
    if (!std::memchr(text, 0, size)) {
        log.problem(std::string("the verbiage's ") + field + " is not terminated");
        return {};
    }
    bool ascii = true;
    std::string out = asciiOnly(text, &ascii);
    if (!ascii) log.problem(std::string("the verbiage's ") + field + " is not ASCII");
    return out;
}

Verbiage textsOf(const AEIO_Verbiage& v, CallLog& log) {
    return {verbiageText(v.type, sizeof v.type, "type", log),
            verbiageText(v.sub_type, sizeof v.sub_type, "sub_type", log)};
}

}  // namespace

A_Err AfterEffectsHost::getInSpecInfo(InSpec& in, Verbiage& info) {
    requireLive(in.disposed);
    AEIO_Verbiage verbiage;
    // The pattern contains no zero byte, so a text the module leaves untouched is found to be
    // unterminated and is not mistaken for an empty one. The texts are read whatever the entry
    // returns.
    std::memset(&verbiage, kUnwritten, sizeof verbiage);
    return callEntry(7, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        const A_Err r = f.AEIO_GetInSpecInfo(basic, SpecSuites::handleOf(in), &verbiage);
        info = textsOf(verbiage, log_);
        return r;
    });
}

// Takes over a handle the module made for the host: the bytes are copied, then the handle is
// freed. A null handle means there are no flat options and is not a problem.
std::optional<std::vector<uint8_t>> AfterEffectsHost::takeFlatHandle(AEIO_Handle flat, AEGP_MemHandle options) {
    if (!flat) return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = memorySuite_->bytesOf(flat);
    if (!bytes) log_.problem("the flat handle is not allocated");
    // Flat options must be a handle of their own. Freeing this one would leave the spec with a
    // dead options handle, so it is reported and left alone.
    if (flat == options) log_.problem("the flat handle is the options handle of its in-spec or out-spec");
    else memorySuite_->release(flat);
    return bytes;
}

A_Err AfterEffectsHost::flattenOptions(InSpec& in, std::optional<std::vector<uint8_t>>& flat) {
    requireLive(in.disposed);
    // Leaves the result empty, not stale, when the entry cannot be called.
    flat.reset();
    return callEntry(3, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        AEIO_Handle handle = nullptr;
        const A_Err r = f.AEIO_FlattenOptions(basic, SpecSuites::handleOf(in), &handle);
        flat = takeFlatHandle(handle, in.options);
        return r;
    });
}

// Hands saved options back to the module. Without a value in `flat` the module gets a null handle,
// which differs from a handle with its own bytes.
A_Err AfterEffectsHost::inflateOptions(InSpec& in, const std::optional<std::vector<uint8_t>>& flat) {
    requireLive(in.disposed);
    AEIO_Handle handle =
        flat ? memorySuite_->newHostHandle(flat->data(), flat->size(), "host", "flat options") : nullptr;
    if (flat && !handle) throw HostError("cannot make the flat options handle");
    return callEntry(4, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        const A_Err r = f.AEIO_InflateOptions(basic, SpecSuites::handleOf(in), handle);
        // The flat handle remains the host's, and the module has to copy from it. One already
        // freed must not be released again, and one now attached to the in-spec must stay alive
        // for it; in other cases the host releases it.
        if (handle && !memorySuite_->isLive(handle)) log_.problem("the module freed the host's flat handle");
        else if (handle && handle == in.options) log_.problem("the module attached the host's flat handle");
        else memorySuite_->release(handle);
        return r;
    });
}

// Draws one frame into a world the host makes, then copies it into `frame`. The state that
// hostAbort and hostProgress use is set up before the call and read out after it.
A_Err AfterEffectsHost::drawSparseFrame(InSpec& in, const DrawRequest& request, WorldImage& frame, DrawStats* stats) {
    requireLive(in.disposed);
    // callEntry checks this too, but by then the world would have been made and the throw would
    // skip its release.
    requireModule();
    const A_long footageWidth = in.width.value_or(0), footageHeight = in.height.value_or(0);
    // A size of 0 or less in the request stands for the full size of the footage.
    const A_long width = request.width > 0 ? request.width : footageWidth;
    const A_long height = request.height > 0 ? request.height : footageHeight;
    PF_EffectWorld world = worldSuites_->makeHostWorld(width, height, request.depth);

    AEIO_DrawSparseFramePB pb{};
    pb.qual = PF_Quality_HI;
    // The scale is the drawn size over the footage size: 960 pixels of a 1920 wide footage give
    // 960/1920. The lower bound of 1 keeps the denominator from being 0 for a spec that has no
    // size yet.
    pb.rs = {{width, A_u_long(std::max<A_long>(footageWidth, 1))}, {height, A_u_long(std::max<A_long>(footageHeight, 1))}};
    pb.tr = {0, 1};
    pb.inter.refcon = request.noInterruptRefcon ? nullptr : callbacks_.get();
    pb.inter.abort0 = request.noAbortFunction ? nullptr : hostAbort;
    pb.inter.progress0 = hostProgress;
    {
        std::lock_guard<std::mutex> lock(callbacks_->mutex);
        callbacks_->drawing = true;
        callbacks_->drawThread = std::this_thread::get_id();
        callbacks_->request = request;
        // Statistics start afresh, so the caller gets those of this draw alone.
        callbacks_->stats = DrawStats{};
    }
    AEIO_DrawingFlags flags = AEIO_DFlags_NONE;
    const A_Err result = callEntry(8, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        const A_Err r = f.AEIO_DrawSparseFrame(basic, SpecSuites::handleOf(in), &pb, &world, &flags);
        // Notes the module's return here, so that the host's own copying and scanning of the
        // pixels come after it.
        log_.returned();
        frame = WorldImage::fromWorld(world, request.depth);
        // White in After Effects' 16-bit worlds is 32768, not 65535, so samples that use the full
        // 16-bit range, such as 65535, are caught here. A failed draw is not judged.
        if (r == A_Err_NONE && request.depth == WorldDepth::Bits16 &&
            std::any_of(frame.argb.begin(), frame.argb.end(), [](float v) { return v > PF_MAX_CHAN16; }))
            log_.problem("the 16-bit world holds samples above 32768 after the draw");
        return r;
    });
    {
        std::lock_guard<std::mutex> lock(callbacks_->mutex);
        callbacks_->drawing = false;
        if (stats) *stats = callbacks_->stats;
    }
    // Released after callEntry, so the world still exists while the scope checks the padding.
    worldSuites_->releaseHostWorld(world);
    return result;
}

// Draws the specs at the same time within a single call record. Each draw has its own world,
// parameter block and copy of the basic data. No interrupt functions are given: hostAbort expects
// a single draw on a single thread. The caller gets one result per spec, while the log gets the
// first failure.
std::vector<A_Err> AfterEffectsHost::drawConcurrently(const std::vector<InSpec*>& specs, const DrawRequest& request,
                                                      std::vector<WorldImage>& frames) {
    for (const InSpec* in : specs) requireLive(in->disposed);
    // Both vectors get their full size before any thread starts, so threads write to separate
    // elements without a lock. Results stay kNotCalled if the table has no such entry.
    std::vector<A_Err> results(specs.size(), kNotCalled);
    frames.assign(specs.size(), WorldImage{});
    callEntry(8, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        auto draw = [&](size_t i) {
            InSpec& in = *specs[i];
            const A_long width = request.width > 0 ? request.width : in.width.value_or(0);
            const A_long height = request.height > 0 ? request.height : in.height.value_or(0);
            PF_EffectWorld world = worldSuites_->makeHostWorld(width, height, request.depth);
            AEIO_DrawSparseFramePB pb{};
            pb.qual = PF_Quality_HI;
            pb.tr = {0, 1};
            AEIO_BasicData own = *basic;
            AEIO_DrawingFlags flags = AEIO_DFlags_NONE;
            results[i] = f.AEIO_DrawSparseFrame(&own, SpecSuites::handleOf(in), &pb, &world, &flags);
            frames[i] = WorldImage::fromWorld(world, request.depth);
            worldSuites_->releaseHostWorld(world);
        };
        std::vector<std::thread> threads;
        for (size_t i = 1; i < specs.size(); ++i) threads.emplace_back(draw, i);
        // The calling thread takes the first spec itself: three specs need two extra threads, and
        // one spec needs none.
        if (!specs.empty()) draw(0);
        // The threads use locals of this function by reference, so they have to end before it
        // returns.
        for (std::thread& t : threads) t.join();
        for (const A_Err r : results)
            if (r != A_Err_NONE) return r;
        return A_Err(A_Err_NONE);
    });
    return results;
}

A_Err AfterEffectsHost::seqOptionsDialog(InSpec& in, std::optional<bool>* userInteracted) {
    requireLive(in.disposed);
    A_Boolean answer = kUnwritten;
    const A_Err result = callEntry(32, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        return f.AEIO_SeqOptionsDlg(basic, SpecSuites::handleOf(in), &answer);
    });
    if (userInteracted) *userInteracted = writtenFlag(answer);
    return result;
}

A_Err AfterEffectsHost::disposeInSpec(InSpec& in) {
    requireLive(in.disposed);
    return callEntry(2, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        const A_Err r = f.AEIO_DisposeInSpec(basic, SpecSuites::handleOf(in));
        if (memorySuite_->isLive(in.options)) log_.problem("the in-spec's options handle is still allocated");
        // Set even when the entry returns an error, so that shutdown does not dispose the spec a
        // second time.
        in.disposed = true;
        return r;
    });
}

// Output entries.

A_Err AfterEffectsHost::initOutputSpec(OutSpec& out, std::optional<bool>* userInteracted) {
    requireLive(out.disposed);
    A_Boolean answer = kUnwritten;
    const A_Err result = callEntry(14, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        return f.AEIO_InitOutputSpec(basic, SpecSuites::handleOf(out), &answer);
    });
    if (userInteracted) *userInteracted = writtenFlag(answer);
    return result;
}

A_Err AfterEffectsHost::getFlatOutputOptions(OutSpec& out, std::optional<std::vector<uint8_t>>& flat) {
    requireLive(out.disposed);
    flat.reset();
    return callEntry(15, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        AEIO_Handle handle = nullptr;
        const A_Err r = f.AEIO_GetFlatOutputOptions(basic, SpecSuites::handleOf(out), &handle);
        flat = takeFlatHandle(handle, out.options);
        return r;
    });
}

A_Err AfterEffectsHost::userOptionsDialog(OutSpec& out, const std::string& script,
                                          std::optional<bool>& userInteracted, std::string* transcript) {
    requireLive(out.disposed);
    std::string error;
    // A script that cannot be read throws before the module is called.
    if (!setDialogScript(script, &error)) throw HostError(error);
    // Empties what earlier dialogs left, so the transcript holds this call's dialogs alone.
    KestrixUser_ClearDialogTranscript();
    A_Boolean answer = kUnwritten;
    const A_Err result = callEntry(17, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        return f.AEIO_UserOptionsDialog(basic, SpecSuites::handleOf(out), nullptr, &answer);
    });
    userInteracted = writtenFlag(answer);
    if (transcript) *transcript = dialogTranscript();
    // A script left in place could answer a dialog of a later call.
    KestrixUser_ClearDialogScript();
    return result;
}

A_Err AfterEffectsHost::getOutputInfo(OutSpec& out, Verbiage& info) {
    requireLive(out.disposed);
    AEIO_Verbiage verbiage;
    std::memset(&verbiage, kUnwritten, sizeof verbiage);
    return callEntry(18, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        const A_Err r = f.AEIO_GetOutputInfo(basic, SpecSuites::handleOf(out), &verbiage);
        info = textsOf(verbiage, log_);
        return r;
    });
}

A_Err AfterEffectsHost::getDepths(OutSpec& out, AEIO_SupportedDepthFlags& which) {
    requireLive(out.disposed);
    AEIO_SupportedDepthFlags answer;
    // Fills all bytes of the flags, and a copy is kept to compare with. That way an answer of 0
    // can be told from no answer.
    std::memset(&answer, kUnwritten, sizeof answer);
    const AEIO_SupportedDepthFlags unwritten = answer;
    const A_Err result = callEntry(30, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        const A_Err r = f.AEIO_GetDepths(basic, SpecSuites::handleOf(out), &answer);
        if (answer == unwritten) log_.problem("the depth flags were not written");
        return r;
    });
    // No answer is passed on as no supported depth.
    which = answer == unwritten ? 0 : answer;
    return result;
}

A_Err AfterEffectsHost::outputFrame(OutSpec& out, const WorldImage& frame) {
    requireLive(out.disposed);
    requireModule();
    PF_EffectWorld world = worldSuites_->makeHostWorld(frame.width, frame.height, frame.depth);
    frame.toWorld(world);
    const A_Err result = callEntry(24, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        const A_Err r = f.AEIO_OutputFrame(basic, SpecSuites::handleOf(out), &world);
        log_.returned();
        // The world is read back and compared exactly, so `frame` has to hold values that its
        // depth can store unchanged; otherwise a module that wrote nothing would be reported too.
        if (WorldImage::fromWorld(world, frame.depth).argb != frame.argb)
            log_.problem("the module wrote into the frame it was given");
        return r;
    });
    worldSuites_->releaseHostWorld(world);
    return result;
}

A_Err AfterEffectsHost::disposeOutputOptions(OutSpec& out) {
    requireLive(out.disposed);
    return callEntry(16, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* basic) {
        // This entry is given the options handle itself, not the out-spec. The handle is looked up
        // again afterwards to see whether the module freed it.
        const A_Err r = f.AEIO_DisposeOutputOptions(basic, out.options);
        if (memorySuite_->isLive(out.options)) log_.problem("the out-spec's options handle is still allocated");
        out.disposed = true;
        return r;
    });
}

// Calls an entry that is expected to do nothing and tells whether it wrote to its out-parameters.
// It gets fresh specs and plain arguments, mostly zeros and nulls.
StubResult AfterEffectsHost::callStubEntry(int index) {
    requireModule();
    // The entries without a method of their own above; with those that have one, they cover 0 to
    // 44. The list has to match the switch below, where an index without a case would give
    // kNotCalled.
    static const int kStubs[] = {1,  5,  6,  9,  10, 11, 12, 13, 19, 20, 21, 22, 23, 25, 26,
                                 27, 28, 29, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43};
    if (std::find(std::begin(kStubs), std::end(kStubs), index) == std::end(kStubs))
        throw HostError("entry " + std::to_string(index) + " is not one that does nothing");
    // Every out-parameter points into this block, filled with a pattern.
    alignas(8) uint8_t outputs[64];
    std::memset(outputs, kUnwritten, sizeof outputs);
    void* o = outputs;
    // Typed views of the same block. A call with two out-parameters gets the second one further
    // along, so the two do not overlap.
    auto* longs = static_cast<A_long*>(o);
    auto* times = static_cast<A_Time*>(o);
    auto* flag = static_cast<A_Boolean*>(o);
    InSpec& in = newInSpec();
    OutSpec& out = newOutSpec();
    const AEIO_InSpecH inH = SpecSuites::handleOf(in);
    const AEIO_OutSpecH outH = SpecSuites::handleOf(out);
    const A_Time time{0, 1};
    const AEIO_RationalScale scale{{1, 1}, {1, 1}};
    const std::u16string path = u"stub.dpx";
    AEIO_DrawSparseFramePB pb{};
    StubResult stub;
    stub.result = callEntry(index, [&](const AEIO_FunctionBlock4& f, AEIO_BasicData* b) -> A_Err {
        switch (index) {
        case 1: return f.AEIO_InitInSpecInteractive(b, inH);
        case 5: return f.AEIO_SynchInSpec(b, inH, flag);
        case 6: return f.AEIO_GetActiveExtent(b, inH, &time, static_cast<A_LRect*>(o));
        case 9: return f.AEIO_GetDimensions(b, inH, &scale, longs, longs + 1);
        case 10: return f.AEIO_GetDuration(b, inH, times);
        case 11: return f.AEIO_GetTime(b, inH, times);
        case 12: return f.AEIO_GetSound(b, inH, 0, nullptr, &time, &time, 0, 4, o);
        case 13: return f.AEIO_InqNextFrameTime(b, inH, &time, 0, flag, times + 1);
        case 19: return f.AEIO_OutputInfoChanged(b, outH);
        case 20: return f.AEIO_SetOutputFile(b, outH, path.c_str());
        case 21: return f.AEIO_StartAdding(b, outH, 0);
        case 22: return f.AEIO_AddFrame(b, outH, 0, 1, nullptr, nullptr, 0, nullptr);
        case 23: return f.AEIO_EndAdding(b, outH, 0);
        case 25: return f.AEIO_WriteLabels(b, outH, longs);
        case 26: return f.AEIO_GetSizes(b, outH, static_cast<A_u_longlong*>(o), static_cast<A_u_longlong*>(o) + 1);
        case 27: return f.AEIO_Flush(b, outH);
        case 28: return f.AEIO_AddSoundChunk(b, outH, &time, 0, nullptr);
        case 29: return f.AEIO_Idle(b, registration_.module.sig, longs);
        case 31: return f.AEIO_GetOutputSuffix(b, outH, static_cast<A_char*>(o));
        case 33: return f.AEIO_GetNumAuxChannels(b, inH, longs);
        case 34: return f.AEIO_GetAuxChannelDesc(b, inH, 0, static_cast<struct AEIO_AuxChannelDesc*>(o));
        case 35: return f.AEIO_DrawAuxChannel(b, inH, 0, &pb, static_cast<struct AEIO_AuxChannelChunk*>(o));
        case 36: return f.AEIO_FreeAuxChannel(b, inH, static_cast<struct AEIO_AuxChannelChunk*>(o));
        case 37: return f.AEIO_NumAuxFiles(b, inH, longs);
        case 38: return f.AEIO_GetNthAuxFileSpec(b, inH, 0, 0, static_cast<AEGP_MemHandle*>(o));
        case 39: return f.AEIO_CloseSourceFiles(b, inH);
        case 40: return f.AEIO_CountUserData(b, inH, 0, 0, static_cast<A_u_long*>(o));
        case 41: return f.AEIO_SetUserData(b, outH, 0, 0, nullptr);
        case 42: return f.AEIO_GetUserData(b, inH, 0, 0, 0, static_cast<AEIO_Handle*>(o));
        case 43: return f.AEIO_AddMarker(b, outH, 0, 0, nullptr, nullptr);
        }
        return kNotCalled;
    });
    // The module did not set these specs up, so shutdown must not hand them to the dispose
    // entries.
    in.disposed = true;
    out.disposed = true;
    uint8_t pattern[sizeof outputs];
    std::memset(pattern, kUnwritten, sizeof pattern);
    stub.wroteOutputs = std::memcmp(outputs, pattern, sizeof outputs) != 0;
    // The count is the first long of the block. Unless something was written there, it would be
    // the pattern read as a number.
    if (index == 37 && stub.wroteOutputs) stub.filesPerFrame = longs[0];
    return stub;
}

// Ends the run once; a later call, such as the destructor's, returns the first report and does not
// run the death hook again. Specs are disposed before the hook, and leaks are read after both, so
// that what the module frees in either is not counted.
ShutdownReport AfterEffectsHost::shutdown() {
    if (shutdown_) return *shutdown_;
    ShutdownReport report;
    // Faults set for an earlier call must not make the closing calls fail.
    faults_ = HostFaults{};
    if (hasModule()) {
        for (const auto& in : specSuites_->inSpecs())
            if (!in->disposed) disposeInSpec(*in);
        for (const auto& out : specSuites_->outSpecs())
            if (!out->disposed) disposeOutputOptions(*out);
    }
    // Not tied to the file module: a plug-in may have registered a hook and no module.
    if (registration_.deathHookRegistered) {
        CallScope scope(*this, "death hook");
        const A_Err result = registration_.deathHook(registration_.globalRefcon, registration_.deathRefcon);
        scope.finish(result);
        report.deathHookCalled = true;
        report.deathHookResult = result;
    }
    report.poolThreadsAfter = poolThreads();
    report.leakReport = memory_.leakReport();
    // Copied after the disposals and the hook, so problems found in them are included.
    report.problems = log_.problems();
    for (const std::string& p : endOfRunProblems(memory_, &registry_, filesAtStart_))
        report.problems.push_back("end of run: " + p);
    // Set last, because requireModule throws once it is set and the disposals above have to get
    // through.
    shutdown_ = report;
    return report;
}

}  // namespace kestrix::host::aftereffects
