#pragma once

#include <cstdint>
#include <string>

namespace grt {

// The local date and time of one instant: dateText "MM-DD-YYYY", timeText "HH:MM:SS".
struct ClockReading {
  std::string dateText;
  std::string timeText;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // The date and the time come from one reading of the clock: read one after the other, they
  // could straddle midnight and stamp a card with the new time on the old day.
  virtual ClockReading now() = 0;
  // Sleeps (without using the processor) until the clock's next whole second begins.
  virtual void sleepUntilNextSecond() = 0;
  virtual void sleepSeconds(std::int32_t seconds) = 0;
};

}  // namespace grt
