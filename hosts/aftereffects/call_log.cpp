/*
 * Keeps one open record that begin() resets, the noting methods append to, and end() closes and
 * copies into the history. One mutex guards the open record, the history and the problem list, and
 * the getters return copies, so a reader can walk them while other threads still report. Notes,
 * iterations and copies that arrive outside a call are dropped, but problems are kept either way.
 */
#include "hosts/aftereffects/call_log.h"

#include <algorithm>

namespace kestrix::host::aftereffects {

bool CallRecord::called(const std::string& function) const {
    return std::find(suiteCalls.begin(), suiteCalls.end(), function) != suiteCalls.end();
}

void CallLog::begin(const std::string& entry) {
    std::lock_guard<std::mutex> lock(mutex_);
    current_ = CallRecord{};
    current_.entry = entry;
    open_ = true;
    timed_ = false;
    start_ = std::chrono::steady_clock::now();
}

void CallLog::returned() {
    // Read before the mutex is taken, so that waiting for another thread's note does not lengthen
    // the call's time.
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_ || timed_) return;
    current_.seconds = std::chrono::duration<double>(now - start_).count();
    timed_ = true;
}

CallRecord CallLog::end(A_Err result) {
    std::lock_guard<std::mutex> lock(mutex_);
    current_.result = result;
    open_ = false;
    history_.push_back(current_);
    return current_;
}

bool CallLog::inCall() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

void CallLog::note(const char* function) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) current_.suiteCalls.push_back(function);
}

void CallLog::iteration(const IterationRecord& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) current_.iterations.push_back(record);
}

void CallLog::copy(const CopyRecord& record) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) current_.copies.push_back(record);
}

void CallLog::problem(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) current_.problems.push_back(text);
    // The same text is "GPMain_IO: ..." here when that call is open and "host: ..." when none is;
    // the record's own list holds it without a prefix.
    problems_.push_back((open_ ? current_.entry : std::string("host")) + ": " + text);
}

std::vector<CallRecord> CallLog::history() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return history_;
}

std::vector<std::string> CallLog::problems() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return problems_;
}

size_t CallLog::problemCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return problems_.size();
}

}  // namespace kestrix::host::aftereffects
