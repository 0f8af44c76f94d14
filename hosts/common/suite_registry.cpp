/*
 * Routes the context-free functions of a basic suite to the registry they belong to, and keeps
 * that registry's counts and logs. Each Slot<I> function loads slots[I] and passes the pointer to
 * a shared helper, which calls the registry or its HostMemory. The constructor claims a slot and
 * copies that slot's function set into basic_; the destructor empties the slot. One mutex per
 * registry guards its entries and logs, while block calls go to HostMemory without taking it.
 */
#include "hosts/common/suite_registry.h"

#include <array>
#include <atomic>
#include <cstring>
#include <utility>

#include "hosts/common/host_error.h"

namespace kestrix::host {

namespace {

// Slot i's functions act on the registry in slots[i].
std::atomic<SuiteRegistry*> slots[SuiteRegistry::kMaxLiveRegistries];

// The exchange claims a slot only if it is still null, so two registries made at once cannot share
// one. A failed exchange writes the occupant into `none`, which is why it is set afresh on each
// turn.
int takeSlot(SuiteRegistry* registry) {
    for (int i = 0; i < SuiteRegistry::kMaxLiveRegistries; ++i) {
        SuiteRegistry* none = nullptr;
        if (slots[i].compare_exchange_strong(none, registry)) return i;
    }
    throw HostError("more than " + std::to_string(SuiteRegistry::kMaxLiveRegistries) +
                    " suite registries alive at once");
}

// The registry is null while the slot is unclaimed; the caller then gets a null suite and the same
// error as for an unknown name.
SPErr acquireSuite(SuiteRegistry* r, const char* name, int32_t version, const void** suite) {
    if (!r) {
        if (suite) *suite = nullptr;
        return kSPSuiteNotFoundError;
    }
    return r->acquire(name, version, suite);
}

SPErr releaseSuite(SuiteRegistry* r, const char* name, int32_t version) {
    return r ? r->release(name, version) : kSPSuiteNotAcquiredError;
}

// Two null names are equal; one null and one text are not.
SPBoolean isEqual(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

SPErr allocateBlock(SuiteRegistry* r, size_t size, void** block) {
    if (!block) return kSPBadParameterError;
    *block = r ? r->memory().newPointer(size, "SPBasicSuite", "AllocateBlock", BlockKind::Pointer, false) : nullptr;
    return *block ? kSPNoError : kSPOutOfMemoryError;
}

// Freeing null succeeds and does nothing. A block that disposePointer does not accept is reported
// as a bad parameter.
SPErr freeBlock(SuiteRegistry* r, void* block) {
    if (!block) return kSPNoError;
    return r && r->memory().disposePointer(block) ? kSPNoError : kSPBadParameterError;
}

// A null block makes this a plain allocation. When a resize fails, *newBlock is not written, so
// the caller's variable keeps its value.
SPErr reallocateBlock(SuiteRegistry* r, void* block, size_t newSize, void** newBlock) {
    if (!newBlock) return kSPBadParameterError;
    if (!block) return allocateBlock(r, newSize, newBlock);
    void* moved = r ? r->memory().resizePointer(block, newSize) : nullptr;
    if (!moved) return kSPOutOfMemoryError;
    *newBlock = moved;
    return kSPNoError;
}

// Fills the last entry of the function set.
SPErr undefined() { return kSPUnimplementedError; }

template <int I>
struct Slot {
    static SuiteRegistry* registry() { return slots[I].load(); }
    static SPErr acquire(const char* name, int32_t version, const void** suite) {
        return acquireSuite(registry(), name, version, suite);
    }
    static SPErr release(const char* name, int32_t version) { return releaseSuite(registry(), name, version); }
    static SPErr allocate(size_t size, void** block) { return allocateBlock(registry(), size, block); }
    static SPErr dispose(void* block) { return freeBlock(registry(), block); }
    static SPErr reallocate(void* block, size_t size, void** moved) {
        return reallocateBlock(registry(), block, size, moved);
    }
    static constexpr SPBasicSuite suite{acquire, release, isEqual, allocate, dispose, reallocate, undefined};
};

// Expands 0 to kMaxLiveRegistries - 1 into a table whose element i holds the functions of slot i.
template <int... I>
constexpr std::array<SPBasicSuite, sizeof...(I)> slotSuites(std::integer_sequence<int, I...>) {
    return {Slot<I>::suite...};
}

constexpr std::array<SPBasicSuite, SuiteRegistry::kMaxLiveRegistries> kSlotSuites =
    slotSuites(std::make_integer_sequence<int, SuiteRegistry::kMaxLiveRegistries>{});

}  // namespace

// basic_ is built from slot_, so slot_ must stay declared before it in the class.
SuiteRegistry::SuiteRegistry(HostMemory& memory)
    : memory_(memory), slot_(takeSlot(this)), basic_(kSlotSuites[static_cast<size_t>(slot_)]) {
    try {
        add(kSPBasicSuite, kSPBasicSuiteVersion, &basic_);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the slot is given back
        // here.
        slots[slot_].store(nullptr);
        throw;
    }
}

SuiteRegistry::~SuiteRegistry() { slots[slot_].store(nullptr); }

// Adding a key again replaces the suite pointer but keeps its counts and its availability, so a
// suite switched off before it is added stays off.
void SuiteRegistry::add(const std::string& name, int32_t version, const void* suite) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& e = entries_[{name, version}];
    e.suite = suite;
    e.use.name = name;
    e.use.version = version;
}

// May create an entry with no suite behind it; acquire treats that one as unknown until add fills
// it.
void SuiteRegistry::setAvailable(const std::string& name, int32_t version, bool available) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& e = entries_[{name, version}];
    e.available = available;
    e.use.name = name;
    e.use.version = version;
}

SPErr SuiteRegistry::acquire(const char* name, int32_t version, const void** suite) {
    if (!suite) return kSPBadParameterError;
    *suite = nullptr;
    if (!name) return kSPBadParameterError;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find({name, version});
    // An unknown request is logged each time it is made, repeats included. A switched-off suite
    // returns the same error but is counted in `refused` instead.
    if (it == entries_.end() || !it->second.suite) {
        unknown_.push_back("\"" + std::string(name) + "\" version " + std::to_string(version));
        return kSPSuiteNotFoundError;
    }
    if (!it->second.available) {
        ++it->second.use.refused;
        return kSPSuiteNotFoundError;
    }
    ++it->second.use.acquired;
    events_.push_back({true, name, version});
    *suite = it->second.suite;
    return kSPNoError;
}

SPErr SuiteRegistry::release(const char* name, int32_t version) {
    if (!name) return kSPBadParameterError;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find({name, version});
    // Covers keys never acquired as well, where 0 >= 0. After two acquisitions, two releases
    // succeed and a third is logged as misuse. Availability is not consulted, so a suite switched
    // off while held can still be released.
    if (it == entries_.end() || it->second.use.released >= it->second.use.acquired) {
        misuse_.push_back("release of \"" + std::string(name) + "\" version " + std::to_string(version) +
                          " that is not acquired");
        return kSPSuiteNotAcquiredError;
    }
    ++it->second.use.released;
    events_.push_back({false, name, version});
    return kSPNoError;
}

// Listed by name, then version, the order of the map. Entries that were merely added, and requests
// logged as unknown, are left out.
std::vector<SuiteUse> SuiteRegistry::uses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SuiteUse> out;
    for (const auto& entry : entries_)
        if (entry.second.use.acquired || entry.second.use.refused) out.push_back(entry.second.use);
    return out;
}

std::vector<SuiteUse> SuiteRegistry::unreleased() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SuiteUse> out;
    for (const auto& entry : entries_)
        if (entry.second.use.acquired > entry.second.use.released) out.push_back(entry.second.use);
    return out;
}

std::vector<std::string> SuiteRegistry::misuse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return misuse_;
}

std::vector<SuiteEvent> SuiteRegistry::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

// Empties the event log alone; the counts behind uses() and unreleased() stay.
void SuiteRegistry::clearEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

std::vector<std::string> SuiteRegistry::unknownRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unknown_;
}

}  // namespace kestrix::host
