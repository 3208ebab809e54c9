#pragma once

#include <ctime>

#include "platform/clock.h"

namespace grt {

// Formats one instant of local time as the clock's date and time texts.
ClockReading readingAt(std::time_t seconds);

// The machine's real-time clock in local time.
class PosixClock : public Clock {
 public:
  ClockReading now() override;
  void sleepUntilNextSecond() override;
  void sleepSeconds(std::int32_t seconds) override;
};

}  // namespace grt
