// What the simulated After Effects records of each call it makes into the
// plug-in: the result, the host functions the plug-in called during it, the
// iterations and world copies it asked for, and what the host found wrong.
// Thread-safe: the plug-in may call host functions from iteration threads.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/aftereffects/ae_types.h"
#include "sdk/aftereffects/pf_world.h"

namespace kestrix::host::aftereffects {

struct IterationRecord {
    A_long iterations = 0;               // indexes asked for
    int threads = 0;                     // host threads it ran on
    std::vector<A_long> callsPerThread;  // by thread index
    A_long calls = 0;                    // calls made
    bool eachIndexOnce = true;           // no index twice; without a stop, every index
    A_Err result = 0;
};

struct CopyRecord {
    A_long srcWidth = 0, srcHeight = 0;  // the rectangles copied
    A_long dstWidth = 0, dstHeight = 0;
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    A_Err result = 0;
};

struct CallRecord {
    std::string entry;                    // "GPMain_IO", "AEIO_DrawSparseFrame", "death hook", ...
    A_Err result = 0;
    std::vector<std::string> suiteCalls;  // host functions called, in order ("AEGP_NewMemHandle")
    std::vector<IterationRecord> iterations;
    std::vector<CopyRecord> copies;
    std::vector<std::string> problems;    // host-side checks that failed during or right after the call
    double seconds = 0.0;                 // wall time from the call into the module until it returned
    bool called(const std::string& function) const;
};

class CallLog {
public:
    void begin(const std::string& entry);
    CallRecord end(A_Err result);  // the finished record, also kept in history()
    bool inCall() const;
    // The module's function has returned: the time since begin() becomes the
    // call's seconds. Only the first report of a call counts.
    void returned();

    void note(const char* function);
    void iteration(const IterationRecord& record);
    void copy(const CopyRecord& record);
    // Outside a call the problem belongs to the host's own steps.
    void problem(const std::string& text);

    std::vector<CallRecord> history() const;
    std::vector<std::string> problems() const;  // all, each prefixed with its call
    size_t problemCount() const;

private:
    mutable std::mutex mutex_;
    bool open_ = false;
    CallRecord current_;
    std::chrono::steady_clock::time_point start_;
    bool timed_ = false;
    std::vector<CallRecord> history_;
    std::vector<std::string> problems_;
};

}  // namespace kestrix::host::aftereffects
