/*
 * Gathers small writes to an OutStream into one block in memory and sends it on when it is full,
 * when flush() is called, or when a request does not fit. Callers either copy through put() and
 * zeros(), or take a pointer from room(), fill it and then report the bytes with keep(). Bytes
 * leave through send(), which counts what the stream took and remembers the first short write;
 * after that put(), zeros(), room() and flush() fail.
 */
#include "internal/block_writer.h"

#include <algorithm>
#include <cstring>

#include "dpx/stream.h"

namespace dpx {

BlockWriter::BlockWriter(OutStream& stream, size_t capacity)
    : stream_(stream), capacity_(std::max<size_t>(capacity, 1)) {}

bool BlockWriter::send(const uint8_t* data, size_t bytes) {
    if (failed_) return false;
    if (bytes == 0) return true;
    const size_t taken = stream_.write(data, bytes);
    written_ += std::min(taken, bytes);
    failed_ = taken != bytes;
    return !failed_;
}

// The block grows only while it is empty: room() writes it out first.
void BlockWriter::allocate() {
    if (allocated_ < capacity_) {
        block_.reset(new uint8_t[capacity_]);
        allocated_ = capacity_;
    }
}

uint8_t* BlockWriter::room(size_t bytes) {
    if (failed_) return nullptr;
    if (capacity_ - used_ < bytes) {
        if (!flush()) return nullptr;
        capacity_ = std::max(capacity_, bytes);
    }
    allocate();
    return block_.get() + used_;
}

void BlockWriter::keep(size_t bytes) { used_ += bytes; }

bool BlockWriter::put(const void* data, size_t bytes) {
    if (failed_) return false;
    const uint8_t* from = static_cast<const uint8_t*>(data);
    // A piece at least as large as the block skips the copy; the flush comes first so that earlier
    // bytes keep their place in the stream.
    if (bytes >= capacity_) return flush() && send(from, bytes);
    while (bytes > 0) {
        if (used_ == capacity_ && !flush()) return false;
        allocate();
        const size_t piece = std::min(bytes, capacity_ - used_);
        std::memcpy(block_.get() + used_, from, piece);
        used_ += piece;
        from += piece;
        bytes -= piece;
    }
    return true;
}

bool BlockWriter::zeros(uint64_t bytes) {
    if (failed_) return false;
    while (bytes > 0) {
        if (used_ == capacity_ && !flush()) return false;
        allocate();
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(bytes, capacity_ - used_));
        std::memset(block_.get() + used_, 0, piece);
        used_ += piece;
        bytes -= piece;
    }
    return true;
}

bool BlockWriter::flush() {
    const size_t bytes = used_;
    used_ = 0;
    return send(block_.get(), bytes);
}

}  // namespace dpx
