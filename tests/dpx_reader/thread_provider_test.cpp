// Our thread provider behind an IlmThread::ThreadPool of the test's own: every
// task runs once and is deleted before its group's wait returns, from any
// number of adding threads, across resizes, and tasks that wait for tasks
// of their own on a worker always finish.
#include <gtest/gtest.h>

#include <chrono>

#include <Iex.h>
#include <IlmThreadPool.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "internal/spinning_thread_provider.h"
#include "tests/dpx_reader/pool_support.h"

using dpx::SpinningThreadProvider;
using kestrix::test::FnTask;
using kestrix::test::Watchdog;

namespace {

std::unique_ptr<IlmThread::ThreadPool> ourPool(int threads) {
    auto pool = std::make_unique<IlmThread::ThreadPool>(0);
    pool->setThreadProvider(new SpinningThreadProvider(threads));
    return pool;
}

// Counts runs per task; every 500th task takes a millisecond, so that the
// group's wait has something to wait for.
struct Tally {
    explicit Tally(int n) : runs(n) {}
    void add(IlmThread::ThreadPool& pool, IlmThread::TaskGroup& group, int i) {
        pool.addTask(new FnTask(
            &group,
            [this, i] {
                if (i % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                runs[i].fetch_add(1);
            },
            &deleted));
    }
    // Of the first `added` tasks, or all of them.
    void expectEachOnce(int added = -1) {
        const int n = added < 0 ? static_cast<int>(runs.size()) : added;
        int wrong = 0;
        for (int i = 0; i < static_cast<int>(runs.size()); ++i) wrong += runs[i].load() != (i < n ? 1 : 0);
        EXPECT_EQ(wrong, 0) << "tasks that did not run exactly once";
        EXPECT_EQ(deleted.load(), n);
    }
    std::vector<std::atomic<int>> runs;
    std::atomic<int> deleted{0};
};

size_t processThreads() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

// The thread count once it has settled at `expected`, or after two seconds
// whatever it is: a joined thread can stay listed for a moment after the join
// returns, and a sanitizer may start a thread of its own in between.
size_t processThreadsSettledAt(size_t expected) {
    size_t n = processThreads();
    for (int i = 0; i < 200 && n != expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        n = processThreads();
    }
    return n;
}

}  // namespace

// Each task runs once, is deleted, and the group's wait returns only after all
// of them; at 0 threads each runs in the adding thread before addTask returns.
TEST(ThreadProvider, EveryTaskRunsOnceBeforeTheGroupReturns) {
    for (int threads : {0, 1, 3, 8}) {
        SCOPED_TRACE(threads);
        auto pool = ourPool(threads);
        EXPECT_EQ(pool->numThreads(), threads);
        const int n = 20000;
        Tally tally(n);
        bool ranAtOnce = true;
        {
            IlmThread::TaskGroup group;
            for (int i = 0; i < n; ++i) {
                tally.add(*pool, group, i);
                if (threads == 0) ranAtOnce = ranAtOnce && tally.runs[i].load() == 1;
            }
        }
        tally.expectEachOnce();
        if (threads == 0) {
            EXPECT_TRUE(ranAtOnce);
        }
    }
}

// The wait blocks until the last task has finished, however long it takes.
TEST(ThreadProvider, GroupWaitsForTasksStillRunning) {
    auto pool = ourPool(4);
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    std::atomic<int> done{0};
    std::thread opener;
    {
        IlmThread::TaskGroup group;
        for (int i = 0; i < 12; ++i)
            pool->addTask(new FnTask(&group, [&] {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return open; });
                done.fetch_add(1);
            }));
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            {
                std::lock_guard<std::mutex> lock(m);
                open = true;
            }
            cv.notify_all();
        });
    }
    EXPECT_EQ(done.load(), 12);
    opener.join();
}

TEST(ThreadProvider, TasksFromSeveralThreadsAtOnce) {
    for (int threads : {0, 2, 8}) {
        SCOPED_TRACE(threads);
        auto pool = ourPool(threads);
        const int producers = 8, each = 5000;
        Tally tally(producers * each);
        std::vector<std::thread> adders;
        for (int p = 0; p < producers; ++p)
            adders.emplace_back([&, p] {
                IlmThread::TaskGroup group;
                for (int i = 0; i < each; ++i) tally.add(*pool, group, p * each + i);
            });
        for (auto& t : adders) t.join();
        tally.expectEachOnce();
    }
}

// Each size holds: as many workers as asked, tasks on them and not on the
// caller, and at 0 every worker joined and every task run by the caller.
TEST(ThreadProvider, ResizeWhileIdle) {
    std::thread([] {}).join();  // a sanitizer starts its own thread with the first one
    const size_t before = processThreads();
    auto pool = ourPool(0);
    for (int threads : {4, 1, 8, 0, 3, 5, 2, 0}) {
        SCOPED_TRACE(threads);
        pool->setNumThreads(threads);
        EXPECT_EQ(pool->numThreads(), threads);
        EXPECT_EQ(processThreadsSettledAt(before + static_cast<size_t>(threads)), before + static_cast<size_t>(threads));
        std::mutex m;
        std::set<std::thread::id> ran;
        {
            IlmThread::TaskGroup group;
            for (int i = 0; i < 400; ++i)
                pool->addTask(new FnTask(&group, [&] {
                    std::lock_guard<std::mutex> lock(m);
                    ran.insert(std::this_thread::get_id());
                }));
        }
        std::lock_guard<std::mutex> lock(m);
        if (threads == 0) {
            EXPECT_EQ(ran, std::set<std::thread::id>{std::this_thread::get_id()});
        } else {
            EXPECT_EQ(ran.count(std::this_thread::get_id()), 0u);
            EXPECT_LE(ran.size(), static_cast<size_t>(threads));
        }
    }
    pool.reset();
    EXPECT_EQ(processThreadsSettledAt(before), before);
}

// Sizes change while another thread keeps queuing; shrinking to 0 runs
// everything already queued.
TEST(ThreadProvider, ResizeWhileBusy) {
    auto pool = ourPool(2);
    const int n = 60000;
    Tally tally(n);
    std::atomic<bool> stop{false};
    std::atomic<int> added{0};
    std::thread adder([&] {
        while (added.load() < n) {
            IlmThread::TaskGroup group;
            for (int k = 0; k < 100 && added.load() < n; ++k) tally.add(*pool, group, added.fetch_add(1));
            if (stop.load()) break;
        }
    });
    for (int round = 0; round < 6 && added.load() < n; ++round)
        for (int threads : {8, 1, 0, 5, 3, 0, 4}) {
            pool->setNumThreads(threads);
            EXPECT_EQ(pool->numThreads(), threads);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    stop.store(true);
    adder.join();
    pool.reset();
    tally.expectEachOnce(std::min(added.load(), n));
}

// A task added on a worker runs there and then, so a worker never waits for
// work queued behind it.
TEST(ThreadProvider, TaskAddedOnAWorkerRunsThere) {
    auto pool = ourPool(2);
    std::atomic<int> wrong{0}, inner{0};
    {
        IlmThread::TaskGroup outer;
        for (int i = 0; i < 20; ++i)
            pool->addTask(new FnTask(&outer, [&] {
                EXPECT_TRUE(SpinningThreadProvider::onWorkerThread());
                const auto self = std::this_thread::get_id();
                IlmThread::TaskGroup group;
                for (int k = 0; k < 10; ++k) {
                    bool ran = false;
                    pool->addTask(new FnTask(&group, [&] {
                        ran = std::this_thread::get_id() == self;
                        inner.fetch_add(1);
                    }));
                    wrong.fetch_add(!ran);
                }
            }));
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(inner.load(), 200);
    EXPECT_FALSE(SpinningThreadProvider::onWorkerThread());
}

// As many outer tasks as workers, and more, each queuing tasks of its own and
// waiting for their group: everything finishes.
TEST(ThreadProvider, NestedGroupsNeverDeadlock) {
    Watchdog watchdog("nested task groups");
    const int threads = 4;
    auto pool = ourPool(threads);
    for (int outerTasks : {threads, 3 * threads}) {
        SCOPED_TRACE(outerTasks);
        Tally tally(outerTasks * 64);
        {
            IlmThread::TaskGroup outer;
            for (int o = 0; o < outerTasks; ++o)
                pool->addTask(new FnTask(&outer, [&, o] {
                    IlmThread::TaskGroup group;
                    for (int k = 0; k < 64; ++k) tally.add(*pool, group, o * 64 + k);
                }));
        }
        tally.expectEachOnce();
    }
}

// A task that throws still counts as done: at 0 threads the caller gets the
// exception, on a worker it goes no further; the pool works on afterwards.
TEST(ThreadProvider, ThrowingTaskStillCompletesItsGroup) {
    for (int threads : {0, 3}) {
        SCOPED_TRACE(threads);
        auto pool = ourPool(threads);
        std::atomic<int> deleted{0}, ran{0};
        bool caught = false;
        {
            IlmThread::TaskGroup group;
            for (int i = 0; i < 50; ++i) {
                try {
                    pool->addTask(new FnTask(
                        &group,
                        [&, i] {
                            ran.fetch_add(1);
                            if (i % 10 == 3) throw std::runtime_error("task failed");
                        },
                        &deleted));
                } catch (const std::runtime_error&) {
                    caught = true;
                }
            }
        }
        EXPECT_EQ(caught, threads == 0);
        EXPECT_EQ(ran.load(), 50);
        EXPECT_EQ(deleted.load(), 50);
        pool->setNumThreads(threads + 1);
        pool->setThreadProvider(new SpinningThreadProvider(1));  // ends the old one
    }
}

TEST(ThreadProvider, RefusedResizes) {
    auto pool = ourPool(2);
    EXPECT_THROW(pool->setNumThreads(-1), IEX_NAMESPACE::ArgExc);
    EXPECT_EQ(pool->numThreads(), 2);
    std::atomic<int> refused{0};
    {
        IlmThread::TaskGroup group;
        pool->addTask(new FnTask(&group, [&] {
            try {
                pool->setNumThreads(5);
            } catch (const IEX_NAMESPACE::LogicExc&) {
                refused.fetch_add(1);
            }
        }));
    }
    EXPECT_EQ(refused.load(), 1);
    EXPECT_EQ(pool->numThreads(), 2);
}
