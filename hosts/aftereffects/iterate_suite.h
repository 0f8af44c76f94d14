// The "AEGP Iterate Suite" of the simulated After Effects: each iteration runs
// on several real threads, the calling thread being thread index 0, which
// always takes index 0 first. Indexes are handed out in order as threads come
// free; a non-zero result stops the handing out.
#pragma once

#include "hosts/aftereffects/call_log.h"
#include "sdk/aftereffects/aegp_iterate_suite.h"

namespace kestrix::host::aftereffects {

class IterateSuite {
public:
    IterateSuite(CallLog& log, int threads);
    ~IterateSuite();
    IterateSuite(const IterateSuite&) = delete;
    IterateSuite& operator=(const IterateSuite&) = delete;

    const AEGP_IterateSuite1* table() const { return &table_; }
    void activate();

    // Threads per iteration, at least 1 (fewer when there are fewer indexes).
    void setThreads(int threads);
    int threads() const { return threads_; }
    // The usual count: the processors, at least 2 and at most 8.
    static int defaultThreads();

    // On a thread running an iteration's function: its thread index and the index
    // it is called for; -1 elsewhere.
    static int runningThread();
    static A_long runningIndex();

    A_Err iterate(A_long iterations, void* refcon, AEGP_IterateGenericFunc function);

private:
    CallLog& log_;
    AEGP_IterateSuite1 table_;
    int threads_;
};

}  // namespace kestrix::host::aftereffects
