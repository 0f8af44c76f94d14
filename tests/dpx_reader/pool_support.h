// Pool test helpers: a task made of a function, and a watchdog.
#pragma once

#include <IlmThreadPool.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <functional>
#include <thread>
#include <utility>

namespace kestrix::test {

// Runs a function; counts its destructions when given a counter.
class FnTask : public IlmThread::Task {
public:
    FnTask(IlmThread::TaskGroup* g, std::function<void()> f, std::atomic<int>* deleted = nullptr)
        : IlmThread::Task(g), f_(std::move(f)), deleted_(deleted) {}
    ~FnTask() override {
        if (deleted_) deleted_->fetch_add(1);
    }
    void execute() override { f_(); }

private:
    std::function<void()> f_;
    std::atomic<int>* deleted_;
};

// Ends a test program that has deadlocked instead of leaving it to hang: pool
// tests whose failure is a wait that never returns arm one.
class Watchdog {
public:
    explicit Watchdog(const char* what, std::chrono::seconds limit = std::chrono::seconds(120))
        : thread_([this, what, limit] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
                  std::fprintf(stderr, "deadlock: %s did not finish\n", what);
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;  // last: starts once the members above exist
};

}  // namespace kestrix::test
