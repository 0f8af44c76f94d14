// An OutStream into memory that can be told to fail a given write or seek.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "dpx/stream.h"

namespace kestrix_test {

// Stands in for a file: writes land at a position in one growing byte vector, and seeks move that
// position so earlier bytes can be overwritten. The call counter picks the write that fails, and
// the copy kept ahead of each call shows what a failure should leave behind. MemoryInStream plays
// such bytes back.
class MemoryOutStream : public OutStream {
public:
    std::vector<uint8_t> bytes;
    size_t position = 0;
    int writes = 0;         // write calls so far
    int failWrite = -1;     // the write call (from 1) that returns 0
    bool failSeeks = false;
    std::vector<std::vector<uint8_t>> before;  // content before each write call

    size_t write(const void* data, size_t count) override {
        ++writes;
        // Taken before the failure check, so a refused write has its entry too: call k finds its
        // starting content in before[k - 1].
        before.push_back(bytes);
        if (writes == failWrite) return 0;
        // Overwriting inside the content keeps its size. After a seek past the end, resize fills
        // the gap with zeros.
        if (bytes.size() < position + count) bytes.resize(position + count);
        if (count) std::memcpy(bytes.data() + position, data, count);
        position += count;
        return count;
    }

    bool seek(int32_t offset, SeekOrigin origin) override {
        if (failSeeks) return false;
        int64_t base = origin == FromStart ? 0 : origin == FromCurrent ? static_cast<int64_t>(position)
                                                                        : static_cast<int64_t>(bytes.size());
        if (base + offset < 0) return false;
        position = static_cast<size_t>(base + offset);
        return true;
    }

    // Needs four bytes from at on. The top byte is cast because shifting 0x80 or more by 24 would
    // overflow int.
    uint32_t le32(size_t at) const {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
    }
    uint32_t be32(size_t at) const {
        return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    }
    std::vector<uint8_t> data() const { return std::vector<uint8_t>(bytes.begin() + std::min<size_t>(2048, bytes.size()), bytes.end()); }
};

// An InStream over bytes in memory.
class MemoryInStream : public InStream {
public:
    explicit MemoryInStream(std::vector<uint8_t> content) : bytes(std::move(content)) {}
    std::vector<uint8_t> bytes;
    size_t position = 0;

    void rewind() override { position = 0; }
    size_t read(void* buffer, size_t count) override {
        // Testing the position first keeps the unsigned subtraction from wrapping after a seek
        // past the end. With 10 bytes and position 8, a read of 4 gives 2.
        const size_t n = position < bytes.size() ? std::min(count, bytes.size() - position) : 0;
        if (n) std::memcpy(buffer, bytes.data() + position, n);
        position += n;
        return n;
    }
    bool endOfFile() override { return position >= bytes.size(); }
    bool seek(int32_t offset, SeekOrigin origin) override {
        int64_t base = origin == FromStart ? 0 : origin == FromCurrent ? static_cast<int64_t>(position)
                                                                        : static_cast<int64_t>(bytes.size());
        if (base + offset < 0) return false;
        position = static_cast<size_t>(base + offset);
        return true;
    }
};

}  // namespace kestrix_test
