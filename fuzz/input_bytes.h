// Settings taken from a fuzz input: small values read from its front, in
// order, zero once the input is used up, so every input means something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kestrix::fuzz {

class InputBytes {
public:
    InputBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool flag() { return byte() & 1; }
    uint16_t u16() { return uint16_t(byte() | byte() << 8); }
    uint32_t u32() { return uint32_t(u16()) | uint32_t(u16()) << 16; }
    // A value from 0 to count - 1.
    uint32_t below(uint32_t count) { return count ? (count <= 256 ? byte() : u32()) % count : 0; }
    // One of the listed values.
    template <typename T, size_t N>
    T pick(const T (&values)[N]) {
        return values[below(uint32_t(N))];
    }

    // `bytes` bytes for data: taken from the input as far as it goes, those
    // repeated to the length, or a fixed pattern when the input is used up.
    std::vector<uint8_t> fill(size_t bytes) {
        const size_t have = size_ - at_, take = bytes < have ? bytes : have;
        std::vector<uint8_t> out(bytes);
        for (size_t i = 0; i < bytes; ++i) out[i] = take ? data_[at_ + i % take] : uint8_t(i * 151 + 7);
        at_ += take;
        return out;
    }
    std::vector<uint8_t> rest() const { return std::vector<uint8_t>(data_ + at_, data_ + size_); }
    size_t remaining() const { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace kestrix::fuzz
