// Reaching any byte position of a file through the streams' 32-bit seeks.
#pragma once
#include "internal/guard.h"

#include <cstdint>

#include "dpx/checked_math.h"
#include "dpx/stream.h"

namespace dpx {

// Moves an InStream or OutStream to byte `position` from the start of its
// file: one seek from the start, then steps from the current position where
// one signed 32-bit offset cannot reach it. False for a position past
// kMaxStreamPosition (nothing is moved) or a refused seek (the stream may then
// be anywhere).
template <class STREAM>
bool seekToPosition(STREAM& stream, uint64_t position) {
    constexpr uint64_t longest = 0x7FFFFFFF;
    if (position > kMaxStreamPosition) return false;
    SeekOrigin origin = FromStart;
    uint64_t remaining = position;
    // Up to three seeks: kMaxStreamPosition is 2^32 - 1.
    do {
        const uint64_t step = remaining < longest ? remaining : longest;
        if (!stream.seek(static_cast<int32_t>(step), origin)) return false;
        origin = FromCurrent;
        remaining -= step;
    } while (remaining != 0);
    return true;
}

}  // namespace dpx
