// The row-decoder frame: the calling thread fetches the rows of a region in
// order, a band of consecutive rows at a time, and hands each band's
// conversion to a task on the global thread pool.
#pragma once
#include "internal/guard.h"

#include <IlmThreadPool.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "dpx/checked_math.h"
#include "internal/element_read_stream.h"
#include "dpx/header_record.h"
#include "internal/data_start.h"
#include "internal/row_band.h"
#include "internal/row_task.h"
#include "internal/task_sync.h"

namespace dpx {

// Where the rows of a region lie in the element's data.
struct RowFetch {
    uint64_t firstOffset;  // offset of region row 0 from the element's data
    uint64_t stride;       // bytes from one line to the next
    size_t bytes;          // bytes fetched per row
    size_t unit;           // bytes of the storage unit, to which every row stays aligned
};

// Offset of region row r, or false when it cannot be expressed.
inline bool rowOffset(const RowFetch& fetch, int32_t r, uint32_t& offset) {
    uint64_t step, at;
    if (!checkedMul(fetch.stride, static_cast<uint64_t>(r), step)) return false;
    if (!checkedAdd(fetch.firstOffset, step, at)) return false;
    if (at > 0xFFFFFFFFu) return false;
    offset = static_cast<uint32_t>(at);
    return true;
}

// A band is read with one fetch of about this many bytes (64 lines of a 4K
// 10-bit frame). Measured on 4K frames (bench/README.md): smaller bands cost
// more hand-offs to the workers, which on a loaded machine each cost a
// wake-up; larger ones leave the last band longer on one worker.
constexpr uint64_t kBandBytes = 1024 * 1024;

// How a region's rows are grouped: rows per band, and how many bands may be
// in flight (fetched and not yet decoded) at once.
struct BandPlan {
    int32_t rows;
    unsigned inFlight;
};

// With `workers` threads in the pool: one band for each and two waiting, so
// that the reading thread stays ahead of them but never holds much more than
// they can take; one without workers, where each band is decoded as it is
// queued.
constexpr unsigned bandsInFlight(int workers) {
    return workers > 0 ? static_cast<unsigned>(workers) + 2u : 1u;
}

// Rows are banded when the bytes between them are no more than the rows'
// own (a band reads them too) and every row of the band stays aligned to its
// units; a band holds about kBandBytes, and no more than a worker's share of
// the region.
inline BandPlan planBands(const RowFetch& fetch, int32_t rows, int workers) {
    BandPlan plan{1, bandsInFlight(workers)};
    const uint64_t gap = fetch.stride - std::min<uint64_t>(fetch.stride, fetch.bytes);
    if (rows <= 1 || fetch.stride == 0 || gap > fetch.bytes || fetch.stride % fetch.unit != 0)
        return plan;
    uint64_t n = std::max<uint64_t>(1, kBandBytes / fetch.stride);
    if (workers > 0) {
        const uint64_t share = (static_cast<uint64_t>(rows) + workers - 1) / static_cast<uint64_t>(workers);
        n = std::min(n, share);
    }
    plan.rows = static_cast<int32_t>(std::min<uint64_t>(n, static_cast<uint64_t>(rows)));
    return plan;
}

// Fetches the band's rows as stored: all with one read, or, when that fails,
// row by row up to the first that cannot be read. Returns the rows fetched.
template <class STREAM>
int32_t fetchBand(const HeaderRecord& header, STREAM& stream, int32_t element,
                  const RowFetch& fetch, RowBand& band) {
    uint32_t first, last;
    if (band.rows > 1 && rowOffset(fetch, band.first, first) &&
        rowOffset(fetch, band.first + band.rows - 1, last) &&
        stream.fetchAsStored(header, element, first, band.bytes,
                             bandBytes(band.rows, band.stride, fetch.bytes)))
        return band.rows;
    for (int32_t k = 0; k < band.rows; ++k) {
        uint32_t offset;
        if (!rowOffset(fetch, band.first + k, offset) ||
            !stream.fetchAsStored(header, element, offset, band.row(k), fetch.bytes))
            return k;
    }
    return band.rows;
}

// Runs `rows` rows. `makeTask(group, band)` builds the task of a band, a
// std::unique_ptr to a RowTask that takes the band over. Rows are read as
// stored; each task puts its rows into machine order itself, so that the
// reading thread only reads. When a row cannot be fetched, the rows before it
// are decoded and none from it on.
// A band is fetched before its task exists, so a failed fetch leaves no task
// behind: the group counts every task it has seen constructed and would
// otherwise wait for it forever.
template <class STREAM, class MAKE>
bool decodeRowTasks(const HeaderRecord& header, STREAM& stream, int32_t element, int32_t rows,
                    const RowFetch& fetch, MAKE makeTask) {
    const bool swap = header.requiresByteSwap();
    const BandPlan plan = planBands(fetch, rows, IlmThread::ThreadPool::globalThreadPool().numThreads());
    const uint64_t start = dataStart(header, element);
    const size_t stride = static_cast<size_t>(fetch.stride);
    // Outlives the group: its tasks give their buffers back.
    BandBuffers buffers(plan.inFlight, bandBytes(plan.rows, stride, fetch.bytes));
    bool complete = true;
    GroupWait waited;  // names the group after its wait, a throw included
    {
        IlmThread::TaskGroup group;
        waited.name(&group);
        for (int32_t r = 0; r < rows && complete;) {
            uint32_t offset;
            if (!rowOffset(fetch, r, offset)) {
                complete = false;
                break;
            }
            const int32_t n = std::min(plan.rows, rows - r);
            RowBand band = newRowBand(buffers, start + offset, r, n, stride, fetch.bytes);
            const int32_t fetched = fetchBand(header, stream, element, fetch, band);
            if (fetched < n) complete = false;
            if (fetched == 0) break;
            band.rows = fetched;
            r += fetched;
            auto task = makeTask(&group, std::move(band));
            if (swap) task->order = {&header, element, fetch.bytes};
            IlmThread::ThreadPool::addGlobalTask(task.release());  // the pool's from here
        }
    }  // waits for every queued band
    return complete;
}

}  // namespace dpx
