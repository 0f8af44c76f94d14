/*
 * Serves blocks from malloc and books each one in a map, so leaks, unbalanced locks and wrong
 * frees can be reported later. Allocation requests first pass the refusal switches, then the
 * malloc helper, then the totals; frees undo the booking. The record is looked up before memory is
 * touched, so an unknown address is noted as misuse and never dereferenced. Public calls lock the
 * mutex and the private helpers rely on that lock. The mutex is not recursive, so the text reports
 * lock only through outstanding().
 */
#include "hosts/common/host_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace kestrix::host {

const char* blockKindName(BlockKind kind) {
    switch (kind) {
    case BlockKind::Pointer: return "pointer";
    case BlockKind::Buffer: return "buffer";
    case BlockKind::Handle: return "handle";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

namespace {

// malloc that never returns null for a zero size, so every block has an address.
void* allocateBytes(size_t size, bool zero) {
    void* p = std::malloc(size ? size : 1);
    if (p) std::memset(p, zero ? 0 : 0xCD, size ? size : 1);
    return p;
}

}  // namespace

// Takes no lock, so no other thread may still use the object. A null master, as pointers and
// buffers have, is fine for delete.
HostMemory::~HostMemory() {
    for (auto& entry : blocks_) {
        std::free(entry.second.info.data);
        delete entry.second.master;
    }
}

// Decides whether a request fails, testing the switches in a fixed order. A refused request uses
// up refuseNext_ but never successesLeft_: after refuseNext(1) and refuseAfter(2), the first
// request fails, two succeed and the fourth fails.
bool HostMemory::refuse(size_t size) {
    bool no = false;
    if (refuseNext_ > 0) {
        --refuseNext_;
        no = true;
    } else if (size > refuseAbove_) {
        no = true;
    } else if (successesLeft_ == 0) {
        no = true;
    }
    if (no) {
        ++totals_.refusals;
        return true;
    }
    // A negative value means no limit and must stay negative, so only a positive count is lowered.
    if (successesLeft_ > 0) --successesLeft_;
    return false;
}

void HostMemory::recordMisuse(const std::string& what) { misuse_.push_back(what); }

// A null from malloc is counted as a refusal too, so callers see one kind of failure. Serials are
// given only to blocks that were really made.
void* HostMemory::allocateBlock(size_t size, BlockKind kind, const std::string& owner,
                               const std::string& description, bool zero) {
    if (refuse(size)) return nullptr;
    void* data = allocateBytes(size, zero);
    if (!data) {
        ++totals_.refusals;
        return nullptr;
    }
    Block b;
    b.info = {nextSerial_++, kind, owner, description, size, 0, data};
    const void* key = data;
    if (kind == BlockKind::Handle) {
        // A handle is keyed by the address of its master cell, which stays put while the data
        // moves. Its data address is not a key, so disposePointer does not accept it.
        b.master = new char*(static_cast<char*>(data));
        key = b.master;
    }
    auto* stored = blocks_.emplace(key, std::move(b)).first->second.master;
    ++totals_.allocations;
    totals_.outstandingBytes += size;
    totals_.peakBytes = std::max(totals_.peakBytes, totals_.outstandingBytes);
    return kind == BlockKind::Handle ? static_cast<void*>(stored) : data;
}

void* HostMemory::newPointer(size_t size, const std::string& owner, const std::string& description, BlockKind kind,
                             bool zero) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A handle kind is turned into a pointer, since allocateBlock would otherwise return the
    // master cell's address where the caller expects data.
    return allocateBlock(size, kind == BlockKind::Handle ? BlockKind::Pointer : kind, owner, description, zero);
}

// Serves both pointers and handles, as it frees through the record and not the key. The erase
// comes last because it ends the iterator and the record it reads.
void HostMemory::forget(std::unordered_map<const void*, Block>::iterator it) {
    totals_.outstandingBytes -= it->second.info.size;
    ++totals_.frees;
    std::free(it->second.info.data);
    delete it->second.master;
    blocks_.erase(it);
}

// Null counts as misuse here, unlike with free(). A second free is caught because the first erased
// the record, as long as malloc has not given the same address to a new block since.
bool HostMemory::disposePointer(void* data) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(data);
    if (!data || it == blocks_.end() || it->second.info.kind == BlockKind::Handle) {
        std::ostringstream s;
        s << "free of a pointer that is not allocated (" << data << ")";
        recordMisuse(s.str());
        return false;
    }
    forget(it);
    return true;
}

void* HostMemory::resizePointer(void* data, size_t newSize) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(data);
    if (!data || it == blocks_.end() || it->second.info.kind == BlockKind::Handle) {
        recordMisuse("resize of a pointer that is not allocated");
        return nullptr;
    }
    const size_t oldSize = it->second.info.size;
    // Only growth asks the switches, so shrinking neither fails by them nor uses up a count.
    if (newSize > oldSize && refuse(newSize)) return nullptr;
    // Added bytes are zero whatever fill the block was created with. From 40 to 100 bytes, 40 are
    // copied and 60 stay zero.
    void* moved = allocateBytes(newSize, true);
    if (!moved) {
        ++totals_.refusals;
        return nullptr;
    }
    std::memcpy(moved, data, std::min(oldSize, newSize));
    // The key is the data address, so the record must be taken out and entered again under the new
    // one. Serial, owner and description travel with it, and the counts of allocations and frees
    // do not change.
    Block b = std::move(it->second);
    blocks_.erase(it);
    std::free(data);
    b.info.data = moved;
    b.info.size = newSize;
    totals_.outstandingBytes = totals_.outstandingBytes - oldSize + newSize;
    totals_.peakBytes = std::max(totals_.peakBytes, totals_.outstandingBytes);
    blocks_.emplace(moved, std::move(b));
    return moved;
}

HostMemory::Handle HostMemory::newHandle(size_t size, const std::string& owner, const std::string& description,
                                         bool zero) {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<Handle>(allocateBlock(size, BlockKind::Handle, owner, description, zero));
}

bool HostMemory::disposeHandle(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(handle);
    if (!handle || it == blocks_.end() || it->second.info.kind != BlockKind::Handle) {
        recordMisuse("dispose of a handle that is not allocated");
        return false;
    }
    forget(it);
    return true;
}

// Moves the data on each success, even when shrinking, so an address from an earlier lockHandle is
// stale afterwards. The map entry stays, since its key is the handle itself.
bool HostMemory::setHandleSize(Handle handle, size_t newSize) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(handle);
    if (!handle || it == blocks_.end() || it->second.info.kind != BlockKind::Handle) {
        recordMisuse("resize of a handle that is not allocated");
        return false;
    }
    BlockInfo& info = it->second.info;
    if (newSize > info.size && refuse(newSize)) return false;
    void* moved = allocateBytes(newSize, true);
    if (!moved) {
        // Nothing has been changed yet, so the handle keeps its old data and size.
        ++totals_.refusals;
        return false;
    }
    std::memcpy(moved, info.data, std::min(info.size, newSize));
    std::free(info.data);
    totals_.outstandingBytes = totals_.outstandingBytes - info.size + newSize;
    totals_.peakBytes = std::max(totals_.peakBytes, totals_.outstandingBytes);
    info.data = moved;
    info.size = newSize;
    *handle = static_cast<char*>(moved);
    return true;
}

// Counts only; a lock does not pin the data. The address comes from the record, so it is right
// even if the caller overwrote the master cell.
char* HostMemory::lockHandle(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(handle);
    if (!handle || it == blocks_.end() || it->second.info.kind != BlockKind::Handle) {
        recordMisuse("lock of a handle that is not allocated");
        return nullptr;
    }
    ++it->second.info.locks;
    return static_cast<char*>(it->second.info.data);
}

bool HostMemory::unlockHandle(Handle handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(handle);
    if (!handle || it == blocks_.end() || it->second.info.kind != BlockKind::Handle) {
        recordMisuse("unlock of a handle that is not allocated");
        return false;
    }
    // Keeps the count from going below zero, so a surplus unlock cannot hide a later missing one.
    if (it->second.info.locks == 0) {
        recordMisuse("unlock of a handle that is not locked (" + it->second.info.description + ")");
        return false;
    }
    --it->second.info.locks;
    return true;
}

// A failed lookup is an answer here, not misuse. The result is a copy, which stays readable after
// the block is freed but does not follow later changes.
std::optional<BlockInfo> HostMemory::findPointer(const void* data) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(data);
    if (it == blocks_.end() || it->second.info.kind == BlockKind::Handle) return std::nullopt;
    return it->second.info;
}

std::optional<BlockInfo> HostMemory::findHandle(Handle handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = blocks_.find(handle);
    if (it == blocks_.end() || it->second.info.kind != BlockKind::Handle) return std::nullopt;
    return it->second.info;
}

void HostMemory::refuseNext(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseNext_ = std::max(count, 0);
}

void HostMemory::refuseAbove(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseAbove_ = bytes;
}

// Zero makes the very next request fail. A negative count is taken as zero, not as the unlimited
// state, which only clearRefusals() brings back.
void HostMemory::refuseAfter(int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    successesLeft_ = std::max(count, 0);
}

void HostMemory::clearRefusals() {
    std::lock_guard<std::mutex> lock(mutex_);
    refuseNext_ = 0;
    refuseAbove_ = SIZE_MAX;
    successesLeft_ = -1;
}

std::vector<BlockInfo> HostMemory::outstanding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<BlockInfo> out;
    for (const auto& entry : blocks_) out.push_back(entry.second.info);
    // The map has no useful order; sorting by serial makes reports repeatable. A resized block
    // keeps its place.
    std::sort(out.begin(), out.end(), [](const BlockInfo& a, const BlockInfo& b) { return a.serial < b.serial; });
    return out;
}

std::vector<std::string> HostMemory::misuse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return misuse_;
}

MemoryTotals HostMemory::totals() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return totals_;
}

namespace {

// "of N bytes owned by O (D)"
std::string sizeAndOwner(const BlockInfo& b) {
    std::ostringstream s;
    s << "of " << b.size << " bytes owned by " << (b.owner.empty() ? "(no owner)" : b.owner);
    if (!b.description.empty()) s << " (" << b.description << ")";
    return s.str();
}

}  // namespace

// Must not lock the mutex itself, as outstanding() does. A line reads like "leaked handle #3 of 64
// bytes owned by plug-in (options)".
std::string HostMemory::leakReport() const {
    std::ostringstream s;
    for (const BlockInfo& b : outstanding())
        s << "leaked " << blockKindName(b.kind) << " #" << b.serial << " " << sizeAndOwner(b) << "\n";
    return s.str();
}

std::vector<std::string> HostMemory::lockedHandles() const {
    std::vector<std::string> out;
    for (const BlockInfo& b : outstanding()) {
        if (b.kind != BlockKind::Handle || b.locks <= 0) continue;
        out.push_back("handle " + sizeAndOwner(b) + " left locked " + std::to_string(b.locks) + " time(s)");
    }
    return out;
}

}  // namespace kestrix::host
