#pragma once

// The date codes a run gives its cards: by default one clock second per card; backdated, the
// seconds before the operator's key, without waiting.

#include <cstdint>
#include <optional>

#include "cards/date_code.h"
#include "platform/clock.h"

namespace grt {

// Waits for the clock's next second and returns the reading that shows it: the date and the time
// of that one instant.
ClockReading waitForNextSecond(Clock& clock);

// The codes of one run's cards, in the order the cards are written, across all its categories.
// The door sorts cards by their codes, so each must come after the one before it, and after every
// code already in the database (a run stopped earlier, cards door 1.4 wrote), even when the clock
// goes back (the autumn change, a clock corrected by hand or by NTP).
class CardStamps {
 public:
  // `above` is the highest code already in the database. A code more than a day after the clock is
  // not followed: it comes from another century (the code keeps two digits of the year) or from a
  // clock that was wrong, and following it would date every card of the run there.
  explicit CardStamps(Clock& clock, std::optional<DateCodeParts> above = std::nullopt);

  // From now on the run's next `cards` cards take the seconds before this moment, counted back on
  // the calendar one second per card, so that the last of them has this second: each card's code
  // is taken at once as long as it is not later than the clock. Where that would not come after the
  // highest code so far, the codes start just above it instead, and a card whose code would lie
  // after the clock waits for it as next() does without backdating.
  void backdate(std::int64_t cards);

  // The next card's code. Without backdating it waits for the clock's next second, so that the
  // pass keeps its pace of one card a second, and gives the clock's date and time, or, when that is
  // not later than the previous code, the previous code plus one second. Once the clock has caught
  // up, the codes follow it again.
  double next();

  // About how many seconds the next `cards` cards will spend waiting for the clock.
  std::int64_t secondsToWait(std::int64_t cards) const;

 private:
  Clock& clock_;
  std::optional<DateCodeParts> previous_;
  bool backdated_ = false;
  DateCodeParts clockSeen_{};  // the latest reading of the clock
};

}  // namespace grt
