/*
 * Serves suites to plug-ins through a table of plain functions and keeps count of their use. Those
 * functions have no context argument, so they find their registry through a global list whose last
 * element is current, then forward to its acquire and release or to its HostMemory. Entries are
 * keyed by name and version and carry the counts; successes go to an event list, unknown requests
 * and unmatched releases to lists of their own. One mutex guards the global list, and another in
 * each registry guards its records.
 */
#include "hosts/common/suite_registry.h"

#include <cstring>

namespace kestrix::host {

namespace {

std::mutex currentMutex;
std::vector<SuiteRegistry*> live;  // the last one is current

SuiteRegistry* currentRegistry() {
    // The lock covers the lookup alone. A registry must therefore outlive any call a plug-in is
    // still making through it.
    std::lock_guard<std::mutex> lock(currentMutex);
    return live.empty() ? nullptr : live.back();
}

SPErr acquireSuite(const char* name, int32_t version, const void** suite) {
    SuiteRegistry* r = currentRegistry();
    if (!r) {
        if (suite) *suite = nullptr;
        return kSPSuiteNotFoundError;
    }
    return r->acquire(name, version, suite);
}

SPErr releaseSuite(const char* name, int32_t version) {
    SuiteRegistry* r = currentRegistry();
    return r ? r->release(name, version) : kSPSuiteNotAcquiredError;
}

SPBoolean isEqual(const char* a, const char* b) {
    // Two null names are equal; a null and a string are not.
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

HostMemory* memory() {
    SuiteRegistry* r = currentRegistry();
    return r ? &r->memory() : nullptr;
}

SPErr allocateBlock(size_t size, void** block) {
    if (!block) return kSPBadParameterError;
    // With no live registry there is no memory to draw on, and the caller gets the out-of-memory
    // code.
    HostMemory* m = memory();
    *block = m ? m->newPointer(size, "SPBasicSuite", "AllocateBlock", BlockKind::Pointer, false) : nullptr;
    return *block ? kSPNoError : kSPOutOfMemoryError;
}

SPErr freeBlock(void* block) {
    HostMemory* m = memory();
    // Freeing null succeeds, even with no registry alive.
    if (!block) return kSPNoError;
    return m && m->disposePointer(block) ? kSPNoError : kSPBadParameterError;
}

SPErr reallocateBlock(void* block, size_t newSize, void** newBlock) {
    if (!newBlock) return kSPBadParameterError;
    if (!block) return allocateBlock(newSize, newBlock);
    HostMemory* m = memory();
    void* moved = m ? m->resizePointer(block, newSize) : nullptr;
    // *newBlock is left untouched here, so a caller passing the address of its own block variable
    // keeps the old pointer. The path for a null block differs: allocateBlock stores null on
    // failure.
    if (!moved) return kSPOutOfMemoryError;
    *newBlock = moved;
    return kSPNoError;
}

SPErr undefined() { return kSPUnimplementedError; }

}  // namespace

SuiteRegistry::SuiteRegistry(HostMemory& memory) : memory_(memory), basic_{} {
    basic_.AcquireSuite = acquireSuite;
    basic_.ReleaseSuite = releaseSuite;
    basic_.IsEqual = isEqual;
    basic_.AllocateBlock = allocateBlock;
    basic_.FreeBlock = freeBlock;
    basic_.ReallocateBlock = reallocateBlock;
    basic_.Undefined = undefined;
    add(kSPBasicSuite, kSPBasicSuiteVersion, &basic_);
    // Listed last, once the table is filled and the basic suite added, so that calls cannot reach
    // a half-built registry.
    std::lock_guard<std::mutex> lock(currentMutex);
    live.push_back(this);
}

SuiteRegistry::~SuiteRegistry() {
    std::lock_guard<std::mutex> lock(currentMutex);
    // Searched for rather than popped, as registries need not end in reverse order. With A then B
    // alive, ending A leaves B current, while ending B makes A current again.
    for (auto it = live.begin(); it != live.end(); ++it) {
        if (*it == this) {
            live.erase(it);
            break;
        }
    }
}

void SuiteRegistry::add(const std::string& name, int32_t version, const void* suite) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Adding the same name and version again replaces the pointer but keeps the counts and the
    // availability.
    Entry& e = entries_[{name, version}];
    e.suite = suite;
    e.use.name = name;
    e.use.version = version;
}

void SuiteRegistry::setAvailable(const std::string& name, int32_t version, bool available) {
    std::lock_guard<std::mutex> lock(mutex_);
    // May create an entry with no suite, which acquire treats as unknown. The switch survives a
    // later add, so a suite can be turned off before it is registered.
    Entry& e = entries_[{name, version}];
    e.available = available;
    e.use.name = name;
    e.use.version = version;
}

SPErr SuiteRegistry::acquire(const char* name, int32_t version, const void** suite) {
    // The output is cleared before the remaining checks, so later failures leave null in it and
    // not an old pointer.
    if (!suite) return kSPBadParameterError;
    *suite = nullptr;
    if (!name) return kSPBadParameterError;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find({name, version});
    if (it == entries_.end() || !it->second.suite) {
        unknown_.push_back("\"" + std::string(name) + "\" version " + std::to_string(version));
        return kSPSuiteNotFoundError;
    }
    if (!it->second.available) {
        // The plug-in gets the same code as for an unknown suite; only the host's records tell the
        // two apart.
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
    // Keeps released from passing acquired. After two acquisitions, two releases bring the counts
    // to 2 and 2, and a third is recorded as misuse and leaves them alone. Availability is not
    // consulted, so a suite switched off while held can still be released.
    if (it == entries_.end() || it->second.use.released >= it->second.use.acquired) {
        misuse_.push_back("release of \"" + std::string(name) + "\" version " + std::to_string(version) +
                          " that is not acquired");
        return kSPSuiteNotAcquiredError;
    }
    ++it->second.use.released;
    events_.push_back({false, name, version});
    return kSPNoError;
}

std::vector<SuiteUse> SuiteRegistry::uses() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<SuiteUse> out;
    // The map yields the suites sorted by name, then version. Requests for unknown suites are not
    // among them.
    for (const auto& entry : entries_)
        if (entry.second.use.acquired || entry.second.use.refused) out.push_back(entry.second.use);
    return out;
}

std::vector<SuiteUse> SuiteRegistry::unreleased() const {
    // mutex_ is not recursive, so this and the other locking methods must not be called with it
    // held.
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
    // Returns a copy, which the caller can read while plug-ins go on adding events.
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

void SuiteRegistry::clearEvents() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops the event list alone; the counts stay, so unreleased still sees earlier acquisitions.
    events_.clear();
}

std::vector<std::string> SuiteRegistry::unknownRequests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unknown_;
}

}  // namespace kestrix::host
