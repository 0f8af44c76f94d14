// In-memory streams for header tests, with faults that can be switched on.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dpx/stream.h"

namespace dpx_header_test {

class MemoryInStream : public InStream {
public:
    explicit MemoryInStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}

    bool open(const char*) override { return true; }
    void close() override {}
    void rewind() override { pos = 0; ++rewinds; }
    size_t read(void* buffer, size_t bytes) override {
        const size_t n = std::min(bytes, data.size() - pos);
        if (n) std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        return n;
    }
    bool endOfFile() override { return pos >= data.size(); }
    bool seek(int32_t offset, SeekOrigin origin) override {
        const int64_t base = origin == FromCurrent ? int64_t(pos) : origin == FromEnd ? int64_t(data.size()) : 0;
        const int64_t to = base + offset;
        if (to < 0 || to > int64_t(data.size())) return false;
        pos = size_t(to);
        return true;
    }

    std::vector<uint8_t> data;
    size_t pos = 0;
    int rewinds = 0;
};

// Keeps what is written, at the positions seeks set. Faults count the
// calls of one kind: the call numbered `failSeekAt` (1-based) is refused,
// the write numbered `zeroWriteAt` writes nothing and returns 0, the write
// numbered `shortWriteAt` writes all but its last byte.
class MemoryOutStream : public OutStream {
public:
    bool open(const char*) override { return true; }
    void close() override {}
    size_t write(const void* bytes, size_t count) override {
        ++writes;
        if (writes == zeroWriteAt) return 0;
        if (writes == shortWriteAt && count > 0) --count;
        if (data.size() < pos + count) data.resize(pos + count);
        std::memcpy(data.data() + pos, bytes, count);
        pos += count;
        return count;
    }
    bool seek(int32_t offset, SeekOrigin origin) override {
        ++seeks;
        if (seeks == failSeekAt) return false;
        const int64_t base = origin == FromCurrent ? int64_t(pos) : origin == FromEnd ? int64_t(data.size()) : 0;
        const int64_t to = base + offset;
        if (to < 0) return false;
        pos = size_t(to);
        return true;
    }
    void flush() override {}

    std::vector<uint8_t> data;
    size_t pos = 0;
    int writes = 0;
    int seeks = 0;
    int failSeekAt = 0;
    int zeroWriteAt = 0;
    int shortWriteAt = 0;
};

}  // namespace dpx_header_test
