// The host's suites behind an SPBasicSuite: acquired and released by name and
// version, counted, so a host can check at the end that every acquired suite was
// released. An unknown name or version is refused, as is a suite switched off
// (a fault switch: "this host has no such suite").
//
// SPBasicSuite's functions carry no context, so each live registry hands out a
// set of functions of its own: one of kMaxLiveRegistries sets, taken when the
// registry is made and given back when it goes. Registries alive together (a
// Photoshop, an After Effects and a Premiere Pro in one process) each answer
// for themselves.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hosts/common/host_memory.h"
#include "sdk/pica/sp_basic_suite.h"

namespace kestrix::host {

struct SuiteUse {
    std::string name;
    int32_t version = 0;
    int acquired = 0;
    int released = 0;
    int refused = 0;  // acquisitions refused while switched off
};

// One successful acquisition or release, in the order they happened.
struct SuiteEvent {
    bool acquire = true;  // false: a release
    std::string name;
    int32_t version = 0;
};

class SuiteRegistry {
public:
    static constexpr int kMaxLiveRegistries = 32;

    // Blocks of AllocateBlock come from `memory`, owned by "SPBasicSuite".
    // Throws HostError when kMaxLiveRegistries registries are alive already.
    explicit SuiteRegistry(HostMemory& memory);
    ~SuiteRegistry();
    SuiteRegistry(const SuiteRegistry&) = delete;
    SuiteRegistry& operator=(const SuiteRegistry&) = delete;

    // The basic suite to hand to plug-ins; itself acquirable as "SP Basic Suite" 4.
    const SPBasicSuite* basicSuite() const { return &basic_; }
    HostMemory& memory() const { return memory_; }

    // `suite` must live as long as the registry.
    void add(const std::string& name, int32_t version, const void* suite);
    // Fault switch: while off, acquiring the suite is refused as if unknown.
    void setAvailable(const std::string& name, int32_t version, bool available);

    SPErr acquire(const char* name, int32_t version, const void** suite);
    SPErr release(const char* name, int32_t version);

    std::vector<SuiteUse> uses() const;       // every suite ever asked for
    std::vector<SuiteUse> unreleased() const; // acquired more often than released
    std::vector<std::string> misuse() const;  // releases of suites not acquired
    std::vector<std::string> unknownRequests() const;  // names and versions the host lacks
    std::vector<SuiteEvent> events() const;
    void clearEvents();
    bool allReleased() const { return unreleased().empty(); }

private:
    struct Entry {
        const void* suite = nullptr;
        bool available = true;
        SuiteUse use;
    };
    using Key = std::pair<std::string, int32_t>;

    HostMemory& memory_;
    int slot_;  // whose functions basic_ holds
    SPBasicSuite basic_;
    mutable std::mutex mutex_;
    std::map<Key, Entry> entries_;
    std::vector<std::string> misuse_;
    std::vector<std::string> unknown_;
    std::vector<SuiteEvent> events_;
};

}  // namespace kestrix::host
