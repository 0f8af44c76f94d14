// Gathers the bytes of an element (encoded lines, caller lines, zero padding)
// into blocks and hands the stream one block per write. A piece of a block or
// more goes to the stream from where it lies, without a copy. After the first
// write that the stream takes short, nothing more is written.
#pragma once
#include "internal/guard.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class OutStream;

namespace dpx {

class BlockWriter {
public:
    static constexpr size_t kBlockBytes = size_t(1) << 20;

    // The block (`capacity` bytes, at least 1) is allocated at its first use.
    explicit BlockWriter(OutStream& stream, size_t capacity = kBlockBytes);

    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // `bytes` free bytes at the end of the block, for the caller to fill and
    // then keep(): the block is written first when they do not fit, and grows
    // when it is smaller than `bytes`. Null once a write has failed.
    uint8_t* room(size_t bytes);
    // Adds the first `bytes` bytes of the last room() to the block.
    void keep(size_t bytes);

    // Adds a copy of `bytes` bytes; a piece of at least a block goes out as
    // it is, after what the block holds. False once a write has failed.
    bool put(const void* data, size_t bytes);
    // Adds `bytes` zero bytes.
    bool zeros(uint64_t bytes);
    // Writes what the block holds. False once a write has failed.
    bool flush();

    bool failed() const { return failed_; }
    // Bytes the stream has taken; nothing still in the block counts.
    uint64_t written() const { return written_; }

private:
    bool send(const uint8_t* data, size_t bytes);
    void allocate();

    OutStream& stream_;
    size_t capacity_;
    std::unique_ptr<uint8_t[]> block_;
    size_t allocated_ = 0;
    size_t used_ = 0;
    uint64_t written_ = 0;
    bool failed_ = false;
};

}  // namespace dpx
