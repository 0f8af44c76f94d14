// Consecutive rows of a region fetched together into one page-aligned buffer,
// and the buffers a frame's bands take turns with.
#pragma once
#include "internal/guard.h"

#include <IlmThreadSemaphore.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "internal/page_buffer.h"

namespace dpx {

class BandBuffers;

// Gives a band's buffer back to the frame's buffers.
struct BandReturn {
    BandBuffers* buffers;
    void operator()(unsigned char* buffer) const;
};
using BandBuffer = std::unique_ptr<unsigned char[], BandReturn>;

// Spare zero bytes after a band's own: one 64-bit load may start at any byte
// of its last row.
constexpr size_t kBandSlack = 8;

// Bytes a band of `rows` rows of `rowBytes` every `stride` bytes spans.
inline size_t bandBytes(int32_t rows, size_t stride, size_t rowBytes) {
    return static_cast<size_t>(rows - 1) * stride + rowBytes;
}

// The buffers of one frame's bands: no more than `count` exist, each taken
// again once its band is decoded, so that a frame allocates, and the kernel
// maps, only that many. Each holds `span` bytes of rows wherever
// readPlacement puts them, and the slack.
class BandBuffers {
public:
    BandBuffers(unsigned count, size_t span)
        : free_(count), bytes_(kReadPlacementMax + span + kBandSlack) {
        spare_.reserve(count);
    }

    // Waits until fewer than `count` are taken, then takes one. Throws
    // std::bad_alloc when a new one cannot be had.
    BandBuffer take() {
        free_.wait();
        PageBuffer buffer;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!spare_.empty()) {
                buffer = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (!buffer) {
            try {
                buffer = newPageBuffer(bytes_);
            } catch (...) {
                free_.post();
                throw;
            }
        }
        return BandBuffer(buffer.release(), BandReturn{this});
    }

    // From BandReturn: keeps the buffer for the next band.
    void give(unsigned char* buffer) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            spare_.emplace_back(buffer);  // never more than `count`: reserved
        }
        free_.post();
    }

    BandBuffers(const BandBuffers&) = delete;
    BandBuffers& operator=(const BandBuffers&) = delete;

private:
    IlmThread::Semaphore free_;  // places not taken
    std::mutex mutex_;
    std::vector<PageBuffer> spare_;
    size_t bytes_;
};

inline void BandReturn::operator()(unsigned char* buffer) const { buffers->give(buffer); }

// Row k of the band begins k x stride bytes after `bytes`.
struct RowBand {
    BandBuffer buffer;     // owns the rows; goes back to the frame's buffers
    unsigned char* bytes;  // the first row, inside `buffer`
    int32_t first;         // region row of the first row
    int32_t rows;          // rows in the band
    size_t stride;         // bytes from one row to the next

    unsigned char* row(int32_t k) const { return bytes + static_cast<size_t>(k) * stride; }
};

// A band from `buffers` whose first row is read from file position
// `position`, placed where the kernel copies into it at full speed, with the
// zeroed slack after it.
inline RowBand newRowBand(BandBuffers& buffers, uint64_t position, int32_t first, int32_t rows,
                          size_t stride, size_t rowBytes) {
    BandBuffer buffer = buffers.take();
    unsigned char* bytes = buffer.get() + readPlacement(position);
    std::memset(bytes + bandBytes(rows, stride, rowBytes), 0, kBandSlack);
    return {std::move(buffer), bytes, first, rows, stride};
}

}  // namespace dpx
