// A block of zero bytes from which end-of-line and end-of-image padding is written.
#pragma once
#include "internal/guard.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class OutStream;

namespace dpx {

class PaddingBlock {
public:
    // Room for `largest` bytes, capped so that huge paddings go out in pieces.
    explicit PaddingBlock(uint64_t largest);

    // Writes `count` zero bytes; false at the first write that falls short.
    bool write(OutStream& stream, uint64_t count) const;

private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_;
};

}  // namespace dpx
