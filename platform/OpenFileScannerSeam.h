#pragma once

#include <functional>
#include <string>

namespace sorvi::platform::testing_seams {

// For tests alone, kept out of OpenFileScanner.h: a step kernelSaysOpen takes with the file's
// path after it looked at /proc/locks and before it opens the file, where a test makes the change
// another program could make at that moment (taking a lease). None by default; set it only while
// no ask runs, and set it back to none after.
void setBetweenLookAndOpen(std::function<void(const std::string& path)> step);

}  // namespace sorvi::platform::testing_seams
