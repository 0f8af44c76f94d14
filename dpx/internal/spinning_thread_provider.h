// The workers behind OpenEXR's global pool: a thread provider whose idle
// workers spin briefly before they sleep, so that queuing a task costs less
// than the row it converts.
#pragma once
#include "internal/guard.h"

#include <IlmThreadPool.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace dpx {

// The interface is IlmThread::ThreadPoolProvider; the pool that owns it
// calls it from any thread. What it adds to the provider's contract:
// - At 0 threads a task runs and is deleted in the thread that adds it,
//   before addTask returns.
// - A task added on a worker thread (of any SpinningThreadProvider) also
//   runs there, at once: a worker never waits for tasks queued behind it,
//   so a task that queues work of its own and waits for its group always
//   finishes.
// - Otherwise a task goes to a FIFO queue. An idle worker spins for
//   kSpinBeforeSleep, then sleeps; addTask wakes a sleeper only when no
//   worker is spinning, and a worker that takes a task while more are
//   queued wakes the next one, so a burst costs the adding thread no
//   system call.
// - After execute the task is deleted, then its group told; a task that
//   throws on a worker is dropped there, and its group still completes. At
//   0 threads the exception reaches the caller of addTask, group completed.
// - setNumThreads may be called while tasks run. Shrinking lets each
//   surplus worker finish its task; shrinking to 0 also runs every queued
//   task, and returns once every worker has been joined. It throws
//   Iex::LogicExc when called from a worker, and the thread library's
//   exceptions (Iex::ErrnoExc kinds) when a thread cannot be started, the
//   count then being what could be started.
class SpinningThreadProvider : public IlmThread::ThreadPoolProvider {
public:
    static constexpr std::chrono::microseconds kSpinBeforeSleep{200};

    explicit SpinningThreadProvider(int threads = 0);
    ~SpinningThreadProvider() override;  // finish()

    int numThreads() const override;
    void setNumThreads(int count) override;
    void addTask(IlmThread::Task* task) override;
    void finish() override;  // setNumThreads(0)

    // True on a worker thread of any SpinningThreadProvider.
    static bool onWorkerThread();

private:
    struct Worker {
        std::thread thread;
        bool finished = false;  // set under sleep_ as the worker leaves
    };

    // Guards the queue: held for a push or a pop only.
    class QueueLock {
    public:
        void lock();
        void unlock() { held_.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> held_{false};
    };

    void workerLoop(Worker* self);
    bool claim();          // takes the claim to one queued task
    IlmThread::Task* pop();  // after a claim
    bool surplus() const;  // under sleep_: a worker should leave
    void wakeOne();
    void runQueuedInline();
    static void run(IlmThread::Task* task);

    std::mutex resize_;                             // one resize at a time
    std::vector<std::unique_ptr<Worker>> workers_;  // under resize_

    alignas(64) QueueLock queueLock_;
    std::deque<IlmThread::Task*> queue_;  // under queueLock_

    std::mutex sleep_;              // sleeping, leaving and the counts below
    std::condition_variable wake_;  // work queued, or a worker should leave
    std::condition_variable left_;  // a worker has left
    std::atomic<int> target_{0};    // written under sleep_
    std::atomic<int> live_{0};      // running workers; written under sleep_

    // Each on a cache line of its own: they are touched for every task.
    alignas(64) std::atomic<int> unclaimed_{0};  // queued tasks no worker has claimed yet
    alignas(64) std::atomic<int> spinning_{0};   // workers in their spin
    alignas(64) std::atomic<int> adding_{0};     // addTask calls between their check and push
    alignas(64) std::atomic<int> sleepers_{0};   // workers in the sleeping part of their loop
};

}  // namespace dpx
