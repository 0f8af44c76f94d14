/*
 * Writes a run of zero bytes by sending one preallocated zeroed block as often as needed.
 */
#include "internal/padding_block.h"

#include <algorithm>

#include "dpx/stream.h"

namespace dpx {

namespace {

constexpr uint64_t kMaxBlock = 1u << 20;

}  // namespace

PaddingBlock::PaddingBlock(uint64_t largest)
    : size_(static_cast<size_t>(std::min(largest, kMaxBlock))) {
    if (size_ > 0) bytes_.reset(new uint8_t[size_]());
}

bool PaddingBlock::write(OutStream& stream, uint64_t count) const {
    while (count > 0) {
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(count, size_));
        // A block of size 0 can never cover a count above 0, so this fails instead of looping
        // forever.
        if (piece == 0 || stream.write(bytes_.get(), piece) != piece) return false;
        count -= piece;
    }
    return true;
}

}  // namespace dpx
