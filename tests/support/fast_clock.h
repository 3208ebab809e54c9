#pragma once

#include <string>
#include <vector>

namespace grt::test {

// Environment entries that make a program's clock and its sleeps run `speedUp` times faster
// through libfaketime, so that the second-per-card stamping and the 5-second pause take a
// fraction of that. The library is preloaded directly rather than through the faketime command,
// which would stand between the test and the program as a parent process, keep a signal from
// reaching it, and leave shared-memory segments behind when killed.
std::vector<std::string> fastClockEnvironment(int speedUp);

}  // namespace grt::test
