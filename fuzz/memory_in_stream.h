// An InStream over bytes in memory, for the fuzz targets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dpx/stream.h"

namespace kestrix_fuzz {

// Reads the caller's buffer in place, so the buffer must outlive the stream; pos_ is the one
// member that changes after construction.
class MemoryInStream : public InStream {
public:
    MemoryInStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool open(const char*) override { return true; }
    void close() override {}
    void rewind() override { pos_ = 0; }
    size_t read(void* buffer, size_t bytes) override {
        // A seek may leave pos_ beyond the end, and size_ - pos_ would then wrap to a huge count,
        // so this test comes first.
        if (pos_ >= size_) return 0;
        const size_t n = std::min(bytes, size_ - pos_);
        std::memcpy(buffer, data_ + pos_, n);
        pos_ += n;
        return n;
    }
    bool endOfFile() override { return pos_ >= size_; }
    bool seek(int32_t offset, SeekOrigin origin) override {
        const int64_t base = origin == FromStart ? 0 : origin == FromCurrent ? static_cast<int64_t>(pos_)
                                                                             : static_cast<int64_t>(size_);
        // Worked out in 64 bits so that a move before the start shows as negative: from position
        // 4, an offset of -6 gives -2, which is refused and leaves pos_ at 4.
        const int64_t at = base + offset;
        if (at < 0) return false;
        pos_ = static_cast<size_t>(at);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace kestrix_fuzz
