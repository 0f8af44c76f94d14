// Splitting transfers too large for one 32-bit operating-system count.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrix::hoststreams {

// The largest count handed to one read or write call.
constexpr size_t kMaxTransfer = 0x7FFFF000u;

// Calls `transfer(offset, count)` for consecutive pieces of `bytes` until a piece
// comes back short; returns the total transferred. One call for small transfers.
template <typename Transfer>
size_t transferInPieces(size_t bytes, Transfer transfer) {
    size_t done = 0;
    do {
        size_t piece = bytes - done < kMaxTransfer ? bytes - done : kMaxTransfer;
        size_t moved = transfer(done, piece);
        done += moved;
        if (moved < piece) break;
    } while (done < bytes);
    return done;
}

}  // namespace kestrix::hoststreams
