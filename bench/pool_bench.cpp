// What handing tasks to the pool costs: N empty tasks queued on a pool of
// OpenEXR's own provider and on ours, then waited for, per thread count.
// N = 3112 is one task per row of a 4096 x 3112 frame; 9336 the byte-swap
// chunks of such a frame in 16 bits. `per_task` is wall time per task.
#include <benchmark/benchmark.h>

#include <IlmThreadPool.h>

#include <memory>
#include <thread>

#include "internal/spinning_thread_provider.h"

namespace {

class EmptyTask : public IlmThread::Task {
public:
    using IlmThread::Task::Task;
    void execute() override {}
};

enum class Provider { OpenExr, Spinning };

std::unique_ptr<IlmThread::ThreadPool> makePool(Provider provider, int threads) {
    if (provider == Provider::OpenExr) return std::make_unique<IlmThread::ThreadPool>(threads);
    auto pool = std::make_unique<IlmThread::ThreadPool>(0);
    pool->setThreadProvider(new dpx::SpinningThreadProvider(threads));
    return pool;
}

void queueEmptyTasks(benchmark::State& state, Provider provider) {
    const int threads = static_cast<int>(state.range(0));
    const int tasks = static_cast<int>(state.range(1));
    auto pool = makePool(provider, threads);
    for (auto _ : state) {
        IlmThread::TaskGroup group;
        for (int i = 0; i < tasks; ++i) pool->addTask(new EmptyTask(&group));
    }  // each group waits for its tasks
    state.counters["threads"] = threads;
    state.counters["per_task"] = benchmark::Counter(
        tasks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void poolArgs(benchmark::internal::Benchmark* b) {
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    for (int tasks : {3112, 9336})
        for (int threads : {0, 4, cores}) b->Args({threads, tasks});
    b->ArgNames({"threads", "tasks"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK_CAPTURE(queueEmptyTasks, openexr, Provider::OpenExr)->Apply(poolArgs);
BENCHMARK_CAPTURE(queueEmptyTasks, spinning, Provider::Spinning)->Apply(poolArgs);

BENCHMARK_MAIN();
