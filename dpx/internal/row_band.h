// Consecutive rows of a region fetched together into one page-aligned buffer,
// and the slot that counts the buffer against the frame's bound on bands in
// flight.
#pragma once
#include "internal/guard.h"

#include <IlmThreadSemaphore.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "internal/page_buffer.h"

namespace dpx {

// Gives a band's place back to the frame that waits for one.
struct SlotRelease {
    void operator()(IlmThread::Semaphore* free) const { free->post(); }
};
using BandSlot = std::unique_ptr<IlmThread::Semaphore, SlotRelease>;

// Waits until `free` has a place for one more band and takes it.
inline BandSlot takeSlot(IlmThread::Semaphore& free) {
    free.wait();
    return BandSlot(&free);
}

// Spare zero bytes after a band's own: one 64-bit load may start at any byte
// of its last row.
constexpr size_t kBandSlack = 8;

// Row k of the band begins k x stride bytes after `bytes`.
struct RowBand {
    BandSlot slot;         // given back last, once the buffer is freed
    PageBuffer buffer;     // owns the rows
    unsigned char* bytes;  // the first row, inside `buffer`
    int32_t first;         // region row of the first row
    int32_t rows;          // rows in the band
    size_t stride;         // bytes from one row to the next

    unsigned char* row(int32_t k) const { return bytes + static_cast<size_t>(k) * stride; }
};

// Bytes a band of `rows` rows of `rowBytes` every `stride` bytes spans.
inline size_t bandBytes(int32_t rows, size_t stride, size_t rowBytes) {
    return static_cast<size_t>(rows - 1) * stride + rowBytes;
}

// A band whose first row is read from file position `position`, placed where
// the kernel copies into it at full speed, with the zeroed slack after it.
inline RowBand newRowBand(BandSlot slot, uint64_t position, int32_t first, int32_t rows,
                          size_t stride, size_t rowBytes) {
    const size_t at = readPlacement(position);
    const size_t span = bandBytes(rows, stride, rowBytes);
    PageBuffer buffer = newPageBuffer(at + span + kBandSlack);
    unsigned char* bytes = buffer.get() + at;
    std::memset(bytes + span, 0, kBandSlack);
    return {std::move(slot), std::move(buffer), bytes, first, rows, stride};
}

}  // namespace dpx
