// The host's frames behind PPixHand: pixel memory from the accounted host memory,
// rows stored bottom-up with padding at the end of each row, and guard bytes around
// the pixels so that a write outside the frame is found. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hosts/common/host_memory.h"
#include "sdk/premiere/ppix_suite.h"

namespace kestrix::host::premiere {

// What a frame is, as the PPix Suite reports it.
struct FrameShape {
    PrPixelFormat pixelFormat = 0;
    prRect bounds{};
    int32_t rowBytes = 0;
    uint32_t parNumerator = 1;
    uint32_t parDenominator = 1;
    PrPPixBufferAccess access = PrPPixBufferAccess_ReadWrite;
    int32_t width() const { return bounds.right - bounds.left; }
    int32_t height() const { return bounds.bottom - bounds.top; }
};

// Bytes per pixel of the formats this host makes frames in; 0 for any other.
int bytesPerPixel(PrPixelFormat format);

class FrameStore {
public:
    // `rowPadding` bytes follow each row's pixels.
    FrameStore(HostMemory& memory, int32_t rowPadding);
    ~FrameStore();
    FrameStore(const FrameStore&) = delete;
    FrameStore& operator=(const FrameStore&) = delete;

    void setRowPadding(int32_t bytes) { rowPadding_ = bytes; }

    // A zeroed frame, or null with the reason in `error`: a format the host does not
    // make, empty or huge bounds, memory refused.
    PPixHand create(PrPixelFormat format, const prRect& bounds, PrPPixBufferAccess access,
                    const std::string& creator, prSuiteError& error);
    bool dispose(PPixHand frame);
    bool isLive(PPixHand frame) const;

    // False (pixels: null) when `frame` is not live.
    bool shape(PPixHand frame, FrameShape& out) const;
    char* pixels(PPixHand frame) const;
    void setPixelAspect(PPixHand frame, uint32_t numerator, uint32_t denominator);
    // Whether the bytes around the pixels and each row's padding are as made.
    bool guardsIntact(PPixHand frame) const;
    // The creator given at creation; empty when not live.
    std::string creator(PPixHand frame) const;

    std::vector<PPixHand> live() const;  // in creation order
    size_t liveCount() const;

private:
    struct Frame {
        uint64_t serial = 0;
        FrameShape shape;
        std::string creator;
        char* block = nullptr;  // guard, pixels, guard
        size_t blockSize = 0;
    };
    const Frame* find(PPixHand frame) const;  // caller holds mutex_

    HostMemory& memory_;
    int32_t rowPadding_;
    mutable std::mutex mutex_;
    std::map<PPixHand, std::unique_ptr<Frame>> frames_;
    uint64_t nextSerial_ = 1;
};

}  // namespace kestrix::host::premiere
