// The row-decoder frame: the calling thread fetches each row of a region in
// order and hands its conversion to a task on the global thread pool.
#pragma once
#include "internal/guard.h"

#include <IlmThreadPool.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "dpx/checked_math.h"
#include "internal/element_read_stream.h"
#include "dpx/header_record.h"
#include "internal/row_task.h"
#include "internal/task_sync.h"

namespace dpx {

// Where the rows of a region lie in the element's data.
struct RowFetch {
    uint64_t firstOffset;  // offset of region row 0 from the element's data
    uint64_t stride;       // bytes from one line to the next
    size_t bytes;          // bytes fetched per row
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

// Runs `rows` rows. `makeTask(group, r, rowBuffer)` builds the task of row r,
// a std::unique_ptr to a RowTask that takes the row buffer over. Rows are read
// as stored; each task puts its row into machine order itself, so that the
// reading thread only reads.
// A row is fetched before its task exists, so a failed fetch leaves no task
// behind: the group counts every task it has seen constructed and would
// otherwise wait for it forever.
template <class STREAM, class MAKE>
bool decodeRowTasks(const HeaderRecord& header, STREAM& stream, int32_t element, int32_t rows,
                    const RowFetch& fetch, MAKE makeTask) {
    const bool swap = header.requiresByteSwap();
    bool complete = true;
    uintptr_t token;  // names the group after its wait
    {
        IlmThread::TaskGroup group;
        token = reinterpret_cast<uintptr_t>(&group);
        for (int32_t r = 0; r < rows && complete; ++r) {
            uint32_t offset;
            if (!rowOffset(fetch, r, offset)) {
                complete = false;
                break;
            }
            RowBuffer rowBuffer = newRowBuffer(fetch.bytes);
            if (!stream.fetchAsStored(header, element, offset, rowBuffer.get(), fetch.bytes)) {
                complete = false;
                break;
            }
            auto task = makeTask(&group, r, std::move(rowBuffer));
            if (swap) task->order = {&header, element, fetch.bytes};
            IlmThread::ThreadPool::addGlobalTask(task.release());  // the pool's from here
        }
    }  // waits for every queued row
    groupFinished(token);
    return complete;
}

}  // namespace dpx
