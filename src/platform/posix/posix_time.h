#pragma once

#include <time.h>

namespace grt {

// The time on the given clock now (CLOCK_REALTIME, CLOCK_MONOTONIC). Neither clock can fail to be
// read on a system that has it, so there is no error to report.
inline timespec currentTime(clockid_t clockId) {
  timespec now{};
  clock_gettime(clockId, &now);
  return now;
}

}  // namespace grt
