// Page-aligned byte buffers for what is read from files, owned by a unique_ptr.
#pragma once
#include "internal/guard.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace dpx {

constexpr size_t kPageBytes = 4096;

struct PageFree {
    void operator()(unsigned char* p) const noexcept {
        ::operator delete[](p, std::align_val_t(kPageBytes));
    }
};

using PageBuffer = std::unique_ptr<unsigned char[], PageFree>;

// `bytes` bytes at the start of a page; throws std::bad_alloc.
inline PageBuffer newPageBuffer(size_t bytes) {
    return PageBuffer(new (std::align_val_t(kPageBytes)) unsigned char[bytes ? bytes : 1]);
}

// Where bytes read from file position `position` go in a page-aligned buffer.
// The kernel copies from the page cache at a third of its speed when the
// destination address less the file position, modulo a page, is 1 to 31: then
// the bytes start 64 bytes in (which keeps every unit aligned), else at 0.
constexpr size_t kReadPlacementMax = 64;
constexpr size_t readPlacement(uint64_t position) {
    const uint64_t skew = (kPageBytes - position % kPageBytes) % kPageBytes;
    return skew >= 1 && skew <= 31 ? kReadPlacementMax : 0;
}

}  // namespace dpx
