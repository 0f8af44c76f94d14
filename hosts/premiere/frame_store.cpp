/*
 * Makes, looks up and frees the pixel blocks that plug-ins know by opaque handles. create lays out
 * one block per frame and fills the bytes around the pixels with a known pattern, which
 * guardsIntact later compares to find stray writes. One map from handle to frame record holds the
 * state, and the public methods lock the mutex before they touch it. Blocks come from HostMemory
 * and go back there in dispose or, for frames still held, in the destructor, so the HostMemory has
 * to outlive the store.
 */
#include "hosts/premiere/frame_store.h"

#include <algorithm>
#include <cstring>

namespace kestrix::host::premiere {

namespace {

constexpr size_t kGuardBytes = 64;
// Differs from the zero that fresh pixels hold, so zeros written past the pixels show up as damage
// too.
constexpr unsigned char kGuard = 0xA5;
// The largest frame the host makes: 2 GiB of pixels, 65536 pixels a side.
constexpr int64_t kMaxFrameBytes = int64_t(1) << 31;
constexpr int32_t kMaxSide = 65536;
// Handles are numbers made from the serial, not addresses of pixels: serial 1 gives 0x7070010 and
// serial 2 gives 0x7070020. Code that needs memory has to go through pixels().
constexpr uintptr_t kHandleBase = 0x7070000;

}  // namespace

int bytesPerPixel(PrPixelFormat format) {
    if (format == PrPixelFormat_BGRA_4444_8u) return 4;
    if (format == PrPixelFormat_BGRA_4444_16u) return 8;
    return 0;
}

FrameStore::FrameStore(HostMemory& memory, int32_t rowPadding) : memory_(memory), rowPadding_(rowPadding) {}

// Gives back the blocks of frames nobody disposed. It takes no lock, so no other thread may still
// be using the store.
FrameStore::~FrameStore() {
    for (auto& entry : frames_) memory_.disposePointer(entry.second->block);
}

PPixHand FrameStore::create(PrPixelFormat format, const prRect& bounds, PrPPixBufferAccess access,
                            const std::string& creator, prSuiteError& error) {
    const int pixelBytes = bytesPerPixel(format);
    // Widened to 64 bits before subtracting, so bounds at the far ends of the 32-bit range cannot
    // overflow and slip past the checks below.
    const int64_t width = int64_t(bounds.right) - bounds.left;
    const int64_t height = int64_t(bounds.bottom) - bounds.top;
    if (!pixelBytes || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        access < PrPPixBufferAccess_ReadOnly || access > PrPPixBufferAccess_ReadWrite) {
        error = suiteError_InvalidParms;
        return nullptr;
    }
    // Negative padding counts as none. A row of 100 8-bit pixels with 16 bytes of padding takes
    // 416 bytes.
    const int64_t rowBytes = width * pixelBytes + std::max(rowPadding_, 0);
    // Padding counts towards the limit, and a frame of exactly the limit passes: 65536 x 8192
    // 8-bit pixels without padding are 2147483648 bytes.
    if (rowBytes * height > kMaxFrameBytes) {
        error = suiteError_OutOfMemory;
        return nullptr;
    }
    const size_t pixelArea = size_t(rowBytes * height);
    const size_t blockSize = pixelArea + 2 * kGuardBytes;
    auto* block = static_cast<char*>(memory_.newPointer(blockSize, "host", "PPix frame of " + creator,
                                                        BlockKind::Pointer, true));
    if (!block) {
        error = suiteError_OutOfMemory;
        return nullptr;
    }
    // The pattern goes in after the allocation and covers the front guard, the back guard and the
    // tail of each row. What lies between is left as newPointer gave it.
    std::memset(block, kGuard, kGuardBytes);
    std::memset(block + kGuardBytes + pixelArea, kGuard, kGuardBytes);
    for (int64_t y = 0; y < height; ++y)
        std::memset(block + kGuardBytes + y * rowBytes + width * pixelBytes, kGuard, size_t(rowBytes - width * pixelBytes));

    auto frame = std::make_unique<Frame>();
    frame->shape.pixelFormat = format;
    frame->shape.bounds = bounds;
    frame->shape.rowBytes = int32_t(rowBytes);
    frame->shape.access = access;
    frame->creator = creator;
    frame->block = block;
    frame->blockSize = blockSize;
    // The lock starts here because the block is not yet reachable by any handle. Only the serial
    // and the map entry need protection, and the slow allocation and filling stay outside it.
    std::lock_guard<std::mutex> lock(mutex_);
    frame->serial = nextSerial_++;
    // Handles are never reused, so a disposed frame's handle stays dead.
    PPixHand handle = reinterpret_cast<PPixHand>(kHandleBase + uintptr_t(frame->serial) * 16);
    frames_[handle] = std::move(frame);
    error = suiteError_NoError;
    return handle;
}

// Takes no lock itself, as the mutex is not recursive and the callers hold it already. The pointer
// is good only until they let go, since dispose may then remove the frame.
const FrameStore::Frame* FrameStore::find(PPixHand frame) const {
    auto it = frames_.find(frame);
    return it == frames_.end() ? nullptr : it->second.get();
}

// Returns false for an unknown or already disposed handle, so a second dispose frees nothing.
bool FrameStore::dispose(PPixHand frame) {
    std::unique_ptr<Frame> gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = frames_.find(frame);
        if (it == frames_.end()) return false;
        // The record leaves the map under the lock and its block is freed after it. Of two threads
        // disposing the same frame, one gets the record and the other finds nothing.
        gone = std::move(it->second);
        frames_.erase(it);
    }
    memory_.disposePointer(gone->block);
    return true;
}

bool FrameStore::isLive(PPixHand frame) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return find(frame) != nullptr;
}

bool FrameStore::shape(PPixHand frame, FrameShape& out) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Frame* f = find(frame);
    if (!f) return false;
    out = f->shape;
    return true;
}

// Skips the front guard, so the result points at the first stored row, the bottom one of the
// picture. The lock ends on return: the caller must keep the frame from being disposed while it
// uses the pointer.
char* FrameStore::pixels(PPixHand frame) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Frame* f = find(frame);
    return f ? f->block + kGuardBytes : nullptr;
}

// A handle that is not live is ignored without a word.
void FrameStore::setPixelAspect(PPixHand frame, uint32_t numerator, uint32_t denominator) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = frames_.find(frame);
    if (it == frames_.end()) return;
    it->second->shape.parNumerator = numerator;
    it->second->shape.parDenominator = denominator;
}

// False also for a frame that is not live, so a caller that wants to tell the two apart asks
// isLive first.
bool FrameStore::guardsIntact(PPixHand frame) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Frame* f = find(frame);
    if (!f) return false;
    const auto* block = reinterpret_cast<const unsigned char*>(f->block);
    // Undoes the sum made in create, which gives the offset of the back guard without working out
    // the rows again.
    const size_t pixelArea = f->blockSize - 2 * kGuardBytes;
    auto intact = [](const unsigned char* p, size_t n) { return std::all_of(p, p + n, [](unsigned char b) { return b == kGuard; }); };
    if (!intact(block, kGuardBytes) || !intact(block + kGuardBytes + pixelArea, kGuardBytes)) return false;
    // Bytes of real pixels in a row; the rest up to rowBytes is padding. With 400 used of 416,
    // bytes 400 to 415 of each row must still hold the pattern. Without padding the range is empty
    // and passes.
    const size_t used = size_t(f->shape.width()) * size_t(bytesPerPixel(f->shape.pixelFormat));
    const size_t rowBytes = size_t(f->shape.rowBytes);
    for (int32_t y = 0; y < f->shape.height(); ++y)
        if (!intact(block + kGuardBytes + size_t(y) * rowBytes + used, rowBytes - used)) return false;
    return true;
}

std::string FrameStore::creator(PPixHand frame) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Frame* f = find(frame);
    return f ? f->creator : std::string();
}

std::vector<PPixHand> FrameStore::live() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Pairs sort by their first member, and serials are unique, so the order is that of creation.
    std::vector<std::pair<uint64_t, PPixHand>> order;
    for (const auto& entry : frames_) order.emplace_back(entry.second->serial, entry.first);
    std::sort(order.begin(), order.end());
    std::vector<PPixHand> out;
    for (const auto& o : order) out.push_back(o.second);
    return out;
}

size_t FrameStore::liveCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frames_.size();
}

}  // namespace kestrix::host::premiere
