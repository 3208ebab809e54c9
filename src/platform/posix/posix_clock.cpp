#include "platform/posix/posix_clock.h"

#include <errno.h>
#include <time.h>

#include <cstdio>

#include "platform/errors.h"
#include "platform/posix/posix_time.h"
#include "platform/signals.h"

namespace grt {

// The clock must read past 19 January 2038. A 32-bit system's build asks for a 64-bit time_t (see
// CMakeLists.txt), which glibc gives from 2.34 on; an older glibc has none to give.
#if !defined(__GLIBC__) || __GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34)
static_assert(sizeof(time_t) == 8, "time_t is 64-bit");
#endif

namespace {

// Sleeps until an absolute time of the given clock, waking early only for a termination signal.
void sleepUntil(clockid_t clockId, const timespec& deadline) {
  for (;;) {
    // A signal that came while the run was busy reading or writing woke no sleep: it must stop
    // this one before it starts, or the run would go on to the end of the category.
    throwIfInterrupted();
    int result = clock_nanosleep(clockId, TIMER_ABSTIME, &deadline, nullptr);
    if (result == 0) return;
    if (result != EINTR) throw OsError("sleep on", "the clock", result);
  }
}

}  // namespace

ClockReading readingAt(std::time_t seconds) {
  std::tm local{};
  localtime_r(&seconds, &local);
  char date[48];
  char time[48];
  std::snprintf(date, sizeof date, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                (local.tm_year + 1900) % 10000);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return {date, time};
}

// time() reads a coarse clock that can lag CLOCK_REALTIME, so both the reading and the sleep use
// CLOCK_REALTIME: the second that the sleep waits for is the one the reading then shows.
ClockReading PosixClock::now() { return readingAt(currentTime(CLOCK_REALTIME).tv_sec); }

void PosixClock::sleepUntilNextSecond() {
  timespec deadline{currentTime(CLOCK_REALTIME).tv_sec + 1, 0};
  sleepUntil(CLOCK_REALTIME, deadline);
}

void PosixClock::sleepSeconds(std::int32_t seconds) {
  timespec deadline = currentTime(CLOCK_MONOTONIC);
  deadline.tv_sec += seconds;
  sleepUntil(CLOCK_MONOTONIC, deadline);
}

}  // namespace grt
