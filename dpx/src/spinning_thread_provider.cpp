#include "internal/spinning_thread_provider.h"

#include <IexBaseExc.h>
#include <IexThrowErrnoExc.h>

#include <exception>
#include <new>
#include <system_error>

#include "internal/task_sync.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// How the queue hands work over without losing a wake-up: addTask counts the
// task in unclaimed_ and then reads sleepers_ and spinning_; a worker about to
// sleep leaves spinning_, enters sleepers_ and then reads unclaimed_, all in
// one sequentially consistent order, so one of the two sees the other. A
// worker that is still spinning will find the task itself; otherwise addTask
// wakes a sleeper under sleep_, which the sleeper holds from its last look at
// unclaimed_ until it waits.

namespace dpx {

namespace {

thread_local const SpinningThreadProvider* workerOf = nullptr;

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

void SpinningThreadProvider::QueueLock::lock() {
    for (unsigned spins = 0;; ++spins) {
        if (!held_.exchange(true, std::memory_order_acquire)) return;
        while (held_.load(std::memory_order_relaxed)) {
            // a holder that lost its processor: let it run
            if (++spins % 1024 == 0) std::this_thread::yield();
            relax();
        }
    }
}

SpinningThreadProvider::SpinningThreadProvider(int threads) {
    if (threads > 0) setNumThreads(threads);
}

SpinningThreadProvider::~SpinningThreadProvider() {
    try {
        finish();
    } catch (...) {
        // only a call from one of its own workers throws
    }
}

int SpinningThreadProvider::numThreads() const { return target_.load(std::memory_order_acquire); }

bool SpinningThreadProvider::onWorkerThread() { return workerOf != nullptr; }

void SpinningThreadProvider::finish() { setNumThreads(0); }

void SpinningThreadProvider::run(IlmThread::Task* task) {
    // Deleting comes first: the group's waiter may return, and free what the
    // task points into, as soon as the group is told.
    struct Done {
        IlmThread::Task* task;
        IlmThread::TaskGroup* group;
        ~Done() {
            delete task;
            if (!group) return;
            taskFinished(group);
            group->finishOneTask();
        }
    } done{task, task->group()};
    task->execute();
}

bool SpinningThreadProvider::claim() {
    int n = unclaimed_.load();  // sequentially consistent: the look before sleeping
    while (n > 0)
        if (unclaimed_.compare_exchange_weak(n, n - 1)) return true;
    return false;
}

IlmThread::Task* SpinningThreadProvider::pop() {
    std::lock_guard<QueueLock> lock(queueLock_);
    IlmThread::Task* task = queue_.front();
    queue_.pop_front();
    return task;
}

bool SpinningThreadProvider::surplus() const {
    const int target = target_.load(std::memory_order_relaxed);
    return live_.load(std::memory_order_relaxed) > target && (target > 0 || unclaimed_.load() == 0);
}

void SpinningThreadProvider::wakeOne() {
    std::lock_guard<std::mutex> lock(sleep_);
    wake_.notify_one();
}

void SpinningThreadProvider::addTask(IlmThread::Task* task) {
    if (workerOf || target_.load(std::memory_order_acquire) == 0) {
        run(task);
        return;
    }
    // A resize to 0 waits for adding_ to fall to 0 before it runs what is
    // left in the queue, so a task is either queued before that or run here.
    adding_.fetch_add(1);
    bool queued = false;
    if (target_.load() > 0) {
        std::lock_guard<QueueLock> lock(queueLock_);
        try {
            queue_.push_back(task);
            queued = true;
        } catch (const std::bad_alloc&) {
            // no room to queue it: run it here
        }
    }
    if (queued) unclaimed_.fetch_add(1);
    adding_.fetch_sub(1);
    if (!queued) {
        run(task);
        return;
    }
    if (sleepers_.load() > 0 && spinning_.load() == 0) wakeOne();
}

void SpinningThreadProvider::workerLoop(Worker* self) {
    workerOf = this;
    for (;;) {
        bool claimed = claim();
        if (!claimed) {
            spinning_.fetch_add(1);
            const auto until = std::chrono::steady_clock::now() + kSpinBeforeSleep;
            for (unsigned i = 1;; ++i) {
                if ((claimed = claim())) break;
                if (live_.load(std::memory_order_relaxed) > target_.load(std::memory_order_relaxed))
                    break;
                if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
                relax();
            }
            spinning_.fetch_sub(1);
        }
        if (!claimed) {
            std::unique_lock<std::mutex> lock(sleep_);
            sleepers_.fetch_add(1);
            while (!(claimed = claim())) {
                if (surplus()) {
                    sleepers_.fetch_sub(1);
                    live_.fetch_sub(1, std::memory_order_relaxed);
                    self->finished = true;
                    // A task queued while this worker still spun woke no one.
                    if (unclaimed_.load() > 0) wake_.notify_one();
                    left_.notify_all();
                    return;
                }
                wake_.wait(lock);
            }
            sleepers_.fetch_sub(1);
        }
        IlmThread::Task* task = pop();
        // More queued and no one spinning: pass the wake-up on.
        if (unclaimed_.load() > 0 && sleepers_.load() > 0 && spinning_.load() == 0) wakeOne();
        try {
            run(task);
        } catch (...) {
            // nowhere to report it; its group has been told all the same
        }
    }
}

void SpinningThreadProvider::runQueuedInline() {
    while (claim()) {
        try {
            run(pop());
        } catch (...) {
        }
    }
}

void SpinningThreadProvider::setNumThreads(int count) {
    if (count < 0) throw IEX_NAMESPACE::ArgExc("A thread pool cannot have a negative number of threads.");
    if (workerOf == this)
        throw IEX_NAMESPACE::LogicExc("A pool's thread count cannot be changed from one of its workers.");
    std::lock_guard<std::mutex> resizing(resize_);
    workers_.reserve(static_cast<size_t>(count));  // so that keeping a started worker cannot fail
    {
        std::lock_guard<std::mutex> lock(sleep_);
        target_.store(count);
        wake_.notify_all();  // surplus workers leave
    }

    // Grow. A worker that cannot be started leaves the count at those that run.
    int failure = 0;
    std::exception_ptr error;
    while (live_.load(std::memory_order_relaxed) < count) {
        try {
            std::unique_ptr<Worker> w(new Worker);
            {
                std::lock_guard<std::mutex> lock(sleep_);
                live_.fetch_add(1, std::memory_order_relaxed);
            }
            try {
                w->thread = std::thread(&SpinningThreadProvider::workerLoop, this, w.get());
            } catch (...) {
                std::lock_guard<std::mutex> lock(sleep_);
                live_.fetch_sub(1, std::memory_order_relaxed);
                throw;
            }
            workers_.push_back(std::move(w));
        } catch (const std::system_error& e) {
            failure = e.code().value();
        } catch (...) {
            error = std::current_exception();
        }
        if (failure != 0 || error) {
            std::lock_guard<std::mutex> lock(sleep_);
            count = live_.load(std::memory_order_relaxed);
            target_.store(count);
            break;
        }
    }

    // Shrink: wait for the surplus workers to leave, then join them.
    {
        std::unique_lock<std::mutex> lock(sleep_);
        left_.wait(lock, [&] { return live_.load(std::memory_order_relaxed) <= count; });
    }
    for (auto it = workers_.begin(); it != workers_.end();) {
        bool finished;
        {
            std::lock_guard<std::mutex> lock(sleep_);
            finished = (*it)->finished;
        }
        if (finished) {
            (*it)->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    if (count == 0) {
        // Tasks pushed while the last workers left.
        while (adding_.load() > 0) std::this_thread::yield();
        runQueuedInline();
    }
    if (error) std::rethrow_exception(error);
    if (failure != 0) IEX_NAMESPACE::throwErrnoExc("Cannot start a pool worker thread (%T).", failure);
}

}  // namespace dpx
