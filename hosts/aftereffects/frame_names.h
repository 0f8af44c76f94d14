// The file names a host gives the frames of an output sequence.
#pragma once

#include <string>

namespace kestrix::host::aftereffects {

// The pattern with its last run of '#' in the file's own name (after the last
// '/') replaced by the frame number, zero-padded to the run's length and longer
// when the number needs it: "out/plate_####.dpx", 7 -> "out/plate_0007.dpx".
// A pattern without '#' names every frame the same.
std::string frameFileName(const std::string& pattern, long frame);
bool namesEachFrame(const std::string& pattern);  // the file name holds a '#'

}  // namespace kestrix::host::aftereffects
