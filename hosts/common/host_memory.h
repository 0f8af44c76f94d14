// Host memory with accounting. Every block (a pointer, a buffer, or a handle with
// its master pointer) knows its owner, description and size; whatever is still
// allocated at the end of a run is a leak, and a handle still locked then was
// left locked. Misuse (a free of an unknown block, a
// double free, an unlock of an unlocked handle) is recorded, not crashed on.
// Thread-safe: plug-ins may allocate from the host's worker threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrix::host {

enum class BlockKind { Pointer, Buffer, Handle };
const char* blockKindName(BlockKind kind);

struct BlockInfo {
    uint64_t serial = 0;  // allocation order, from 1
    BlockKind kind = BlockKind::Pointer;
    std::string owner;
    std::string description;
    size_t size = 0;
    int locks = 0;        // handles only
    void* data = nullptr; // current data address
};

struct MemoryTotals {
    uint64_t allocations = 0;
    uint64_t frees = 0;
    uint64_t refusals = 0;
    size_t outstandingBytes = 0;
    size_t peakBytes = 0;
};

class HostMemory {
public:
    // A handle: the address of its master pointer, which holds the data address.
    using Handle = char**;

    HostMemory() = default;
    ~HostMemory();  // frees whatever is left (after the report was taken)
    HostMemory(const HostMemory&) = delete;
    HostMemory& operator=(const HostMemory&) = delete;

    // Data zero-filled when `zero`, else filled with 0xCD. Null when refused.
    void* newPointer(size_t size, const std::string& owner, const std::string& description = {},
                     BlockKind kind = BlockKind::Pointer, bool zero = true);
    // False when `data` is not a live pointer or buffer of this memory.
    bool disposePointer(void* data);
    // Null when refused or not a live pointer; the old block then stays.
    void* resizePointer(void* data, size_t newSize);

    Handle newHandle(size_t size, const std::string& owner, const std::string& description = {}, bool zero = true);
    bool disposeHandle(Handle handle);
    // False when refused (the handle keeps its old size and data) or not live.
    // The data may move; the master pointer follows it.
    bool setHandleSize(Handle handle, size_t newSize);
    // Lock counting; lock returns the data address (null for a dead handle).
    char* lockHandle(Handle handle);
    bool unlockHandle(Handle handle);

    std::optional<BlockInfo> findPointer(const void* data) const;
    std::optional<BlockInfo> findHandle(Handle handle) const;
    bool isLiveHandle(Handle handle) const { return findHandle(handle).has_value(); }

    // Refusal switches: the next `count` allocations (or growths) fail; allocations
    // above `bytes` fail; after `count` more successes every allocation fails.
    void refuseNext(int count);
    void refuseAbove(size_t bytes);
    void refuseAfter(int count);
    void clearRefusals();

    std::vector<BlockInfo> outstanding() const;  // in allocation order
    std::vector<std::string> misuse() const;
    MemoryTotals totals() const;
    // One line per outstanding block, empty when nothing leaked.
    std::string leakReport() const;
    // One line per live handle whose locks outnumber its unlocks, in allocation
    // order: "handle of N bytes owned by O (D) left locked K time(s)".
    std::vector<std::string> lockedHandles() const;

private:
    struct Block {
        BlockInfo info;
        Handle master = nullptr;  // handles only
    };
    bool refuse(size_t size);                      // caller holds mutex_
    // The data address, or the handle for BlockKind::Handle; caller holds mutex_.
    void* allocateBlock(size_t size, BlockKind kind, const std::string& owner, const std::string& description,
                        bool zero);
    void recordMisuse(const std::string& what);    // caller holds mutex_
    void forget(std::unordered_map<const void*, Block>::iterator it);

    mutable std::mutex mutex_;
    std::unordered_map<const void*, Block> blocks_;  // keyed by data address or handle
    std::vector<std::string> misuse_;
    MemoryTotals totals_;
    uint64_t nextSerial_ = 1;
    int refuseNext_ = 0;
    size_t refuseAbove_ = SIZE_MAX;
    int successesLeft_ = -1;
};

}  // namespace kestrix::host
