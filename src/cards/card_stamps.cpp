#include "cards/card_stamps.h"

#include <string>

namespace grt {

ClockReading waitForNextSecond(Clock& clock) {
  std::string first = clock.now().timeText;
  for (;;) {
    clock.sleepUntilNextSecond();
    ClockReading reading = clock.now();
    if (reading.timeText != first) return reading;
  }
}

double CardStamps::next() {
  const ClockReading reading = waitForNextSecond(clock_);
  DateCodeParts stamp = clockDateTime(reading.dateText, reading.timeText);
  if (previous_ && stamp <= *previous_) stamp = oneSecondLater(*previous_);
  previous_ = stamp;
  return makeDateCode(stamp);
}

}  // namespace grt
