// Streams over bytes in memory, for tests and fuzz targets, with faults that
// can be switched on. Header-only and free of GoogleTest so the fuzz targets
// can use it too.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "dpx/stream.h"

namespace kestrix::test {

// Moves `position` as a seek on `size` bytes does; refuses (leaving it) before
// the start. Past the end is allowed, as on a file.
inline bool seekWithin(size_t size, int32_t offset, SeekOrigin origin, size_t& position) {
    const int64_t base = origin == FromStart     ? 0
                         : origin == FromCurrent ? static_cast<int64_t>(position)
                                                 : static_cast<int64_t>(size);
    const int64_t at = base + offset;
    if (at < 0) return false;
    position = static_cast<size_t>(at);
    return true;
}

// Reads `bytes`; past the end a read gives 0 bytes. Every read that reaches
// `failFrom` or beyond stops short at it.
class MemoryInStream : public InStream {
public:
    explicit MemoryInStream(std::vector<uint8_t> content) : bytes(std::move(content)) {}

    bool open(const char*) override { return true; }
    void close() override {}
    void rewind() override {
        position = 0;
        ++rewinds;
    }
    size_t read(void* buffer, size_t count) override {
        ++reads;
        if (count > 1) ++multiByteReads;
        const uint64_t end = std::min<uint64_t>(bytes.size(), failFrom);
        const size_t n = position < end ? static_cast<size_t>(std::min<uint64_t>(count, end - position)) : 0;
        if (n) std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        return n;
    }
    bool endOfFile() override { return position >= bytes.size(); }
    bool seek(int32_t offset, SeekOrigin origin) override {
        ++seeks;
        return seekWithin(bytes.size(), offset, origin, position);
    }

    std::vector<uint8_t> bytes;
    size_t position = 0;
    uint64_t failFrom = UINT64_MAX;
    int reads = 0;
    int multiByteReads = 0;  // reads of more than one byte
    int seeks = 0;
    int rewinds = 0;
};

// Keeps what is written, at the positions seeks set. Faults count the calls
// of one kind from 1: write number `failWriteAt` writes nothing and returns 0,
// write number `shortWriteAt` writes all but its last byte, seek number
// `failSeekAt` is refused; `failSeeks` refuses every seek.
class MemoryOutStream : public OutStream {
public:
    bool open(const char*) override { return true; }
    void close() override {}
    size_t write(const void* data, size_t count) override {
        ++writes;
        if (keepSnapshots) before.push_back(bytes);
        if (writes == failWriteAt) return 0;
        if (writes == shortWriteAt && count > 0) --count;
        if (bytes.size() < position + count) bytes.resize(position + count);
        if (count) std::memcpy(bytes.data() + position, data, count);
        position += count;
        return count;
    }
    bool seek(int32_t offset, SeekOrigin origin) override {
        ++seeks;
        if (failSeeks || seeks == failSeekAt) return false;
        return seekWithin(bytes.size(), offset, origin, position);
    }
    void flush() override {}

    uint32_t le32(size_t at) const {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
    uint32_t be32(size_t at) const {
        return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    }
    // What follows the 2048-byte header.
    std::vector<uint8_t> afterHeader() const {
        return std::vector<uint8_t>(bytes.begin() + std::min<size_t>(2048, bytes.size()), bytes.end());
    }

    std::vector<uint8_t> bytes;
    size_t position = 0;
    int writes = 0;
    int seeks = 0;
    int failWriteAt = 0;
    int shortWriteAt = 0;
    int failSeekAt = 0;
    bool failSeeks = false;
    bool keepSnapshots = false;
    std::vector<std::vector<uint8_t>> before;  // content before each write, when keepSnapshots
};

}  // namespace kestrix::test
