#pragma once

// The date codes a run gives its cards, one clock second per card.

#include <optional>

#include "cards/date_code.h"
#include "platform/clock.h"

namespace grt {

// Waits for the clock's next second and returns the reading that shows it: the date and the time
// of that one instant.
ClockReading waitForNextSecond(Clock& clock);

// The codes of one run's cards, in the order the cards are written, across all its categories.
// The door sorts cards by their codes, so each must come after the one before it, even when the
// clock goes back (the autumn change, a clock corrected by hand or by NTP).
class CardStamps {
 public:
  explicit CardStamps(Clock& clock) : clock_(clock) {}

  // Waits for the clock's next second, so that the pass keeps its pace of one card a second, and
  // returns the next card's code: the clock's date and time, or, when that is not later than the
  // previous card's, the previous card's plus one second. Once the clock has caught up, the codes
  // follow it again.
  double next();

 private:
  Clock& clock_;
  std::optional<DateCodeParts> previous_;
};

}  // namespace grt
