/*
 * Reads per-thread scheduler counters from /proc and sums them as milliseconds. One function reads
 * the calling thread's own file; the other walks the process's task folder and leaves the caller
 * out. A file that cannot be read adds nothing, so callers see zeros or a smaller sum, not an
 * error.
 */
#include "sched_times.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kestrix::bench {

namespace {

// Adds one schedstat file's first two fields, in nanoseconds, to `into`.
bool addFile(const std::string& path, SchedTimes& into) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;
    unsigned long long running = 0, queued = 0;
    const bool ok = std::fscanf(f, "%llu %llu", &running, &queued) == 2;
    std::fclose(f);
    // Adds both fields or neither; 2,500,000 ns becomes 2.5 ms.
    if (ok) {
        into.runningMs += running / 1e6;
        into.queuedMs += queued / 1e6;
    }
    return ok;
}

}  // namespace

SchedTimes threadTimes() {
    SchedTimes t;
    addFile("/proc/thread-self/schedstat", t);
    return t;
}

SchedTimes otherThreadsTimes() {
    SchedTimes t;
    // Kept as text, since it is compared with folder names.
    const std::string self = std::to_string(static_cast<long>(syscall(SYS_gettid)));
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return t;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == self) continue;
        // A thread may end after it was listed; its file then fails to open and is passed over.
        addFile("/proc/self/task/" + name + "/schedstat", t);
    }
    closedir(dir);
    return t;
}

}  // namespace kestrix::bench
