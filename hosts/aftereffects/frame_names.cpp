/*
 * Finds the run of '#' in a pattern and writes the frame number over it. Both public functions use
 * the same search, so they agree on which patterns can be numbered.
 */
#include "hosts/aftereffects/frame_names.h"

namespace kestrix::host::aftereffects {

namespace {

// [first, last) of the last run of '#' in the file's own name; first == last for none.
std::pair<size_t, size_t> lastRun(const std::string& pattern) {
    const size_t slash = pattern.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t last = pattern.rfind('#');
    // A '#' in a directory does not count: in "shot#1/plate.dpx" it is at 4 and the name starts at
    // 7, so there is no run.
    if (last == std::string::npos || last < nameStart) return {0, 0};
    size_t first = last;
    while (first > nameStart && pattern[first - 1] == '#') --first;
    return {first, last + 1};
}

}  // namespace

bool namesEachFrame(const std::string& pattern) {
    const auto run = lastRun(pattern);
    return run.first != run.second;
}

std::string frameFileName(const std::string& pattern, long frame) {
    const auto [first, last] = lastRun(pattern);
    if (first == last) return pattern;
    std::string number = std::to_string(frame < 0 ? -frame : frame);
    // Padding comes before the sign, so with "####" frame -7 becomes "-0007", one character wider
    // than the run.
    if (number.size() < last - first) number.insert(0, last - first - number.size(), '0');
    if (frame < 0) number.insert(0, 1, '-');
    return pattern.substr(0, first) + number + pattern.substr(last);
}

}  // namespace kestrix::host::aftereffects
