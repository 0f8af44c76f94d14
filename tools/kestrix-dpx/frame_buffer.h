// The buffer kestrix-dpx decodes into, as a host keeps a frame pool: allocated
// once on page boundaries and reused for every decode. Its fresh pages are
// first touched by the pool's workers side by side, so that no single thread
// pays for all of them; without workers they are left to the first decode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace kestrix::dpx_cli {

class FrameBuffer {
public:
    // False when the memory cannot be had.
    bool allocate(uint64_t bytes);
    // Touches every page on the global pool, one share per worker; nothing
    // when the pool has no workers.
    void touchPages();

    unsigned char* data() const { return bytes_.get(); }

private:
    struct Free {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, Free> bytes_;
    size_t size_ = 0;  // whole pages
};

}  // namespace kestrix::dpx_cli
