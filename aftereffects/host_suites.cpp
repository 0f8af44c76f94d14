/*
 * Implements the scoped owners through which the module reaches host functions and host memory.
 * HostSuites looks up a slot in kSuites, acquires that suite once, and caches the pointer until
 * its destructor releases it. newHandle, HandleLock and HostPath work on a memory suite obtained
 * that way, and OwnedWorld on a world suite. They keep only references to those suites, so they
 * must be destroyed before the HostSuites they came from.
 */
#include "aftereffects/host_suites.h"

#include "aftereffects/plugin_state.h"

namespace kestrix::aftereffects {

namespace {

// Every suite is a table of function pointers; one that lacks an entry is
// treated as missing.
using Entry = void (*)();

// What acquire needs for one slot: the name and version to ask for, and the number of function
// pointers that must be non-null.
struct SuiteName {
    const char* name;
    int32_t version;
    size_t entries;
};

template <typename Suite>
constexpr size_t entriesOf() {
    static_assert(sizeof(Suite) % sizeof(Entry) == 0, "a suite is a table of functions");
    return sizeof(Suite) / sizeof(Entry);
}

// Indexed by HostSuites::Slot, so the rows must stay in the order of that enum. A slot added there
// without a row here still compiles, but leaves a null name.
constexpr SuiteName kSuites[HostSuites::kSlots] = {
    {kAEGPRegisterSuite, kAEGPRegisterSuiteVersion6, entriesOf<AEGP_RegisterSuite6>()},
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion11, entriesOf<AEGP_UtilitySuite11>()},
    {kAEGPIOInSuite, kAEGPIOInSuiteVersion5, entriesOf<AEGP_IOInSuite5>()},
    {kAEGPIOOutSuite, kAEGPIOOutSuiteVersion7, entriesOf<AEGP_IOOutSuite7>()},
    {kAEGPMemorySuite, kAEGPMemorySuiteVersion1, entriesOf<AEGP_MemorySuite1>()},
    {kAEGPIterateSuite, kAEGPIterateSuiteVersion1, entriesOf<AEGP_IterateSuite1>()},
    {kPFWorldSuite, kPFWorldSuiteVersion2, entriesOf<PF_WorldSuite2>()},
    {kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1, entriesOf<PF_WorldTransformSuite1>()},
};

// Reads the suite as a plain array of pointers, which the static_assert in entriesOf backs by
// size.
bool complete(const void* suite, size_t entries) {
    const Entry* table = static_cast<const Entry*>(suite);
    for (size_t i = 0; i < entries; ++i)
        if (!table[i]) return false;
    return true;
}

}  // namespace

HostSuites::HostSuites(const SPBasicSuite* basic) : basic_(basic) {}

HostSuites::~HostSuites() {
    // basic_ needs no test here: a slot is filled only after acquire has found basic_ and its
    // ReleaseSuite to be non-null.
    for (int slot = 0; slot < kSlots; ++slot)
        if (suites_[slot]) basic_->ReleaseSuite(kSuites[slot].name, kSuites[slot].version);
}

const void* HostSuites::acquire(Slot slot) {
    if (suites_[slot]) return suites_[slot];
    if (!basic_ || !basic_->AcquireSuite || !basic_->ReleaseSuite) throw SuiteMissing{};
    const SuiteName& s = kSuites[slot];
    const void* suite = nullptr;
    if (basic_->AcquireSuite(s.name, s.version, &suite) != kSPNoError || !suite) throw SuiteMissing{};
    suites_[slot] = suite;  // released with the others, even when it is of no use
    if (!complete(suite, s.entries)) throw SuiteMissing{};
    return suite;
}

const AEGP_RegisterSuite6& HostSuites::registration() {
    return *static_cast<const AEGP_RegisterSuite6*>(acquire(Register));
}
const AEGP_UtilitySuite11& HostSuites::utility() {
    return *static_cast<const AEGP_UtilitySuite11*>(acquire(Utility));
}
const AEGP_IOInSuite5& HostSuites::ioIn() { return *static_cast<const AEGP_IOInSuite5*>(acquire(IoIn)); }
const AEGP_IOOutSuite7& HostSuites::ioOut() { return *static_cast<const AEGP_IOOutSuite7*>(acquire(IoOut)); }
const AEGP_MemorySuite1& HostSuites::memory() { return *static_cast<const AEGP_MemorySuite1*>(acquire(Memory)); }
const AEGP_IterateSuite1& HostSuites::iterate() {
    return *static_cast<const AEGP_IterateSuite1*>(acquire(Iterate));
}
const PF_WorldSuite2& HostSuites::world() { return *static_cast<const PF_WorldSuite2*>(acquire(World)); }
const PF_WorldTransformSuite1& HostSuites::worldTransform() {
    return *static_cast<const PF_WorldTransformSuite1*>(acquire(WorldTransform));
}

AEGP_MemHandle newHandle(const AEGP_MemorySuite1& memory, const char* what, uint64_t size, A_Err* err) {
    AEGP_MemHandle handle = nullptr;
    const A_Err result =
        memory.AEGP_NewMemHandle(pluginState().pluginId, what, size, AEGP_MemFlag_CLEAR, &handle);
    // Gives callers an error to return in both failure cases: the host's own code, or A_Err_ALLOC
    // when the host reports success but sets no handle.
    if (err) *err = result != A_Err_NONE ? result : (handle ? A_Err_NONE : A_Err_ALLOC);
    return result == A_Err_NONE ? handle : nullptr;
}

HandleLock::HandleLock(const AEGP_MemorySuite1& memory, AEGP_MemHandle handle) : memory_(memory), handle_(handle) {
    // result_ stays A_Err_NONE for a null handle, so callers must test data() and not rely on
    // result() alone.
    if (!handle_) return;
    result_ = memory_.AEGP_LockMemHandle(handle_, &data_);
    locked_ = result_ == A_Err_NONE;
    if (!locked_) data_ = nullptr;
}

HandleLock::~HandleLock() { unlock(); }

// Can be called early, before a handle is passed on; the destructor's second call then does
// nothing. Pointers taken from data() or as() must not be used afterwards.
void HandleLock::unlock() {
    if (locked_) memory_.AEGP_UnlockMemHandle(handle_);
    locked_ = false;
    data_ = nullptr;
}

// owned_ is declared before lock_ in the class, so the lock goes first on destruction and the
// handle is freed unlocked.
HostPath::HostPath(const AEGP_MemorySuite1& memory, AEGP_MemHandle handle)
    : owned_(memory, handle), lock_(memory, handle) {
    AEGP_MemSize size = 0;
    if (!lock_.data() || memory.AEGP_GetMemHandleSize(handle, &size) != A_Err_NONE) return;
    const auto* units = lock_.as<const char16_t>();
    // Looks for the terminator within the handle's real size, so text() can be read as a C string.
    // Only whole units count: 7 bytes are 3 units.
    for (AEGP_MemSize i = 0; i < size / sizeof(char16_t); ++i) {
        if (units[i] == 0) {
            text_ = units;
            return;
        }
    }
}

OwnedWorld::~OwnedWorld() {
    if (made_) suite_.PF_DisposeWorld(nullptr, &world_);
}

// Call it at most once per object, because a second call overwrites world_ without disposing of
// the first world.
A_Err OwnedWorld::make(A_long width, A_long height, PF_PixelFormat format) {
    world_ = PF_EffectWorld{};
    const A_Err err = suite_.PF_NewWorld(nullptr, width, height, false, format, &world_);
    if (err != A_Err_NONE) {
        world_ = PF_EffectWorld{};
        return err;
    }
    made_ = true;
    // An empty world may rightly have no pixels, so the check below is for non-empty sizes only.
    const bool empty = width <= 0 || height <= 0;
    if (!empty && (!world_.data || world_.width != width || world_.height != height)) {
        suite_.PF_DisposeWorld(nullptr, &world_);
        // Already disposed of here; with made_ still set, the destructor would dispose of it
        // again.
        made_ = false;
        world_ = PF_EffectWorld{};
        return A_Err_ALLOC;
    }
    return A_Err_NONE;
}

}  // namespace kestrix::aftereffects
