// An OutStream over memory that fails as a disk does: at a chosen byte of
// everything written (counted over every write, header patches included) a
// write stops short or takes nothing, once or from then on; or a chosen seek
// is refused. It records whether a fault has struck, so the caller can tell
// a refusal from a failure.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dpx/stream.h"

namespace kestrix::fuzz {

class FaultyOutStream : public OutStream {
public:
    enum class Mode : uint8_t { Never, ShortAt, FailAt, RefuseSeek, RefuseEverySeek };

    Mode mode = Mode::Never;
    uint64_t faultByte = 0;   // ShortAt, FailAt: the first byte not taken
    bool persistent = true;   // the fault holds for every later write
    int faultSeek = 1;        // RefuseSeek: the seek number (from 1) refused

    bool open(const char*) override { return true; }
    void close() override {}
    void flush() override {}

    size_t write(const void* data, size_t count) override {
        size_t take = count;
        if (mode == Mode::ShortAt || mode == Mode::FailAt) {
            if (struck_ && persistent) {
                take = 0;
            } else if (!struck_ && total_ + count > faultByte) {
                take = mode == Mode::ShortAt ? size_t(faultByte - total_) : 0;
            }
        }
        if (take < count) {
            struck_ = true;
            ++faults;
        }
        total_ += take;
        if (bytes.size() < position + take) bytes.resize(position + take);
        if (take) std::memcpy(bytes.data() + position, data, take);
        position += take;
        bytesWritten += take;
        return take;
    }

    bool seek(int32_t offset, SeekOrigin origin) override {
        ++seeks_;
        if (mode == Mode::RefuseEverySeek || (mode == Mode::RefuseSeek && seeks_ == faultSeek)) {
            struck_ = true;
            ++faults;
            return false;
        }
        const int64_t base = origin == FromStart ? 0 : origin == FromCurrent ? int64_t(position) : int64_t(bytes.size());
        if (base + offset < 0) return false;
        position = size_t(base + offset);
        return true;
    }

    bool struck() const { return struck_; }

    std::vector<uint8_t> bytes;
    size_t position = 0;
    uint64_t bytesWritten = 0;  // bytes taken, over the stream's life
    int faults = 0;             // writes taken short and seeks refused

private:
    uint64_t total_ = 0;
    int seeks_ = 0;
    bool struck_ = false;
};

}  // namespace kestrix::fuzz
