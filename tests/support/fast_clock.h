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

// Empty when the fast clock can reach the built programs, else why not: run under an emulator
// (qemu, in a cross build) they need the target's own libfaketime, which this machine may lack.
// On a native build a missing library is a failure of the test, not a reason to skip it.
std::string fastClockUnavailable();

}  // namespace grt::test

// Skips the test, saying why, when its programs cannot run with the fast clock here.
#define GRTBOOK_SKIP_WITHOUT_FAST_CLOCK() \
  if (const std::string why = ::grt::test::fastClockUnavailable(); !why.empty()) GTEST_SKIP() << why

namespace grt::test {}  // namespace grt::test
