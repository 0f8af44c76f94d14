// Where a benchmark's threads spent their time, from the kernel's scheduler
// statistics (/proc/.../schedstat): running, and ready to run with no
// processor free. Zero where the statistics cannot be read.
#pragma once

namespace kestrix::bench {

struct SchedTimes {
    double runningMs = 0;  // on a processor
    double queuedMs = 0;   // ready, waiting for one
};

// The calling thread's totals so far.
SchedTimes threadTimes();

// The totals so far of every other thread of the process (the pool's workers).
SchedTimes otherThreadsTimes();

inline SchedTimes operator-(const SchedTimes& a, const SchedTimes& b) {
    return {a.runningMs - b.runningMs, a.queuedMs - b.queuedMs};
}

}  // namespace kestrix::bench
