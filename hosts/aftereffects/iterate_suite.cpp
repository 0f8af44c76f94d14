/*
 * Runs a plug-in's function over a range of indexes on the calling thread and on helper threads,
 * which draw indexes from one atomic counter until it runs out or a call fails. The C function in
 * the table reaches the suite through a global pointer, so activate() has to come before the
 * plug-in uses the table. Thread-local values tell each thread its own index and number.
 */
#include "hosts/aftereffects/iterate_suite.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "sdk/aftereffects/ae_errors.h"

namespace kestrix::host::aftereffects {

namespace {

IterateSuite* gIterate = nullptr;
thread_local int tThread = -1;
thread_local A_long tIndex = -1;

extern "C" A_Err iterateGeneric(A_long iterations, void* refcon, AEGP_IterateGenericFunc function) {
    return gIterate ? gIterate->iterate(iterations, refcon, function) : A_Err_GENERIC;
}

}  // namespace

IterateSuite::IterateSuite(CallLog& log, int threads) : log_(log), table_{iterateGeneric}, threads_(1) {
    setThreads(threads);
}

IterateSuite::~IterateSuite() {
    // A suite activated later stays current when an earlier one is destroyed.
    if (gIterate == this) gIterate = nullptr;
}

void IterateSuite::activate() { gIterate = this; }

void IterateSuite::setThreads(int threads) { threads_ = std::max(threads, 1); }

int IterateSuite::defaultThreads() {
    // The library may answer 0 when the count is unknown; the clamp turns that into 2.
    const int n = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(n, 2, 8);
}

int IterateSuite::runningThread() { return tThread; }
A_long IterateSuite::runningIndex() { return tIndex; }

A_Err IterateSuite::iterate(A_long iterations, void* refcon, AEGP_IterateGenericFunc function) {
    log_.note("AEGP_IterateGeneric");
    if (!function || iterations < 0) {
        log_.problem("AEGP_IterateGeneric with " + std::string(function ? "a negative count" : "no function"));
        return A_Err_PARAMETER;
    }
    IterationRecord record;
    record.iterations = iterations;
    if (iterations == 0) {
        log_.iteration(record);
        return A_Err_NONE;
    }
    const int threads = static_cast<int>(std::min<A_long>(threads_, iterations));
    std::atomic<A_long> next{0};
    std::atomic<bool> stop{false};
    std::mutex firstMutex;
    A_Err first = A_Err_NONE;
    std::vector<A_long> calls(static_cast<size_t>(threads), 0);  // each slot written by its own thread

    auto run = [&](int thread, A_long index) {
        // The function may start an iteration of its own on this thread, so the outer thread
        // number and index are kept and put back afterwards.
        const int outerThread = tThread;
        const A_long outerIndex = tIndex;
        tThread = thread;
        // A stop is seen only between calls: those already running on other threads finish, and an
        // index drawn after the stop is dropped.
        for (; index < iterations && !stop.load(); index = next.fetch_add(1)) {
            tIndex = index;
            const A_Err e = function(refcon, thread, index, iterations);
            ++calls[static_cast<size_t>(thread)];
            if (e != A_Err_NONE) {
                std::lock_guard<std::mutex> lock(firstMutex);
                if (first == A_Err_NONE) first = e;
                stop = true;
            }
        }
        tThread = outerThread;
        tIndex = outerIndex;
    };

    const A_long firstIndex = next.fetch_add(1);  // index 0 is thread 0's, whoever starts first
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t) {
        try {
            // The index is drawn inside the new thread, so a thread that cannot be started takes
            // no index with it and leaves no gap.
            helpers.emplace_back([&run, &next, t] { run(t, next.fetch_add(1)); });
        } catch (const std::system_error&) {
            break;  // fewer threads then
        }
    }
    run(0, firstIndex);
    // The helpers use this function's locals by reference and write to calls, so they must end
    // before the counts are read.
    for (std::thread& h : helpers) h.join();

    record.threads = static_cast<int>(helpers.size()) + 1;
    record.callsPerThread.assign(calls.begin(), calls.begin() + record.threads);
    for (A_long c : record.callsPerThread) record.calls += c;
    record.result = first;
    record.eachIndexOnce = first != A_Err_NONE ? record.calls <= iterations : record.calls == iterations;
    if (!record.eachIndexOnce) log_.problem("AEGP_IterateGeneric made the wrong number of calls");
    log_.iteration(record);
    return first;
}

}  // namespace kestrix::host::aftereffects
