/*
 * Rounds a request up to whole pages and has the thread pool write to them in contiguous runs.
 * touchPages needs a successful allocate and a pool already given its workers; otherwise it
 * returns at once. It blocks until the tasks are done, so decoding may start right after it.
 */
#include "frame_buffer.h"

#include <IlmThreadPool.h>
#include <unistd.h>

#include <algorithm>

#include "dpx/task_sync.h"

namespace kestrix::dpx_cli {

namespace {

size_t pageSize() {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

// Writes a zero into each page of [begin, end), which lies on page boundaries.
class TouchTask : public IlmThread::Task {
public:
    TouchTask(IlmThread::TaskGroup* group, unsigned char* begin, unsigned char* end, size_t page)
        : IlmThread::Task(group), begin_(begin), end_(end), page_(page) {}
    void execute() override {
        // Overwrites data, so touching must come before the first decode.
        for (unsigned char* p = begin_; p < end_; p += page_) *p = 0;
    }

private:
    unsigned char* begin_;
    unsigned char* end_;
    size_t page_;
};

}  // namespace

bool FrameBuffer::allocate(uint64_t bytes) {
    const size_t page = pageSize();
    if (bytes > SIZE_MAX - page) return false;
    // aligned_alloc is given a multiple of the page size, at least one page: with 4096-byte pages,
    // 5000 becomes 8192 and 0 becomes 4096.
    const size_t size = std::max<size_t>((static_cast<size_t>(bytes) + page - 1) / page * page, page);
    bytes_.reset(static_cast<unsigned char*>(std::aligned_alloc(page, size)));
    size_ = bytes_ ? size : 0;
    return bytes_ != nullptr;
}

void FrameBuffer::touchPages() {
    IlmThread::ThreadPool& pool = IlmThread::ThreadPool::globalThreadPool();
    const int workers = pool.numThreads();
    if (workers <= 0 || !bytes_) return;
    const size_t page = pageSize();
    const size_t pages = size_ / page;
    // Rounded up, so there are never more tasks than workers: 10 pages for 4 workers go as 3, 3, 3
    // and 1.
    const size_t share = (pages + static_cast<size_t>(workers) - 1) / static_cast<size_t>(workers);
    dpx::GroupWait waited;  // names the group after its wait, a throw included
    {
        IlmThread::TaskGroup group;
        waited.name(&group);
        for (size_t first = 0; first < pages; first += share) {
            unsigned char* begin = bytes_.get() + first * page;
            pool.addTask(new TouchTask(&group, begin, begin + std::min(share, pages - first) * page, page));
        }
    }  // waits for every share
}

}  // namespace kestrix::dpx_cli
