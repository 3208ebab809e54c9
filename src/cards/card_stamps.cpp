/*
 * Dates cards from one clock. The constructor decides whether the database's highest code is
 * followed. backdate moves previous_ back so that next can give codes without waiting; otherwise
 * next waits one clock second per card, and its code never repeats or falls below previous_.
 */
#include "cards/card_stamps.h"

#include <algorithm>
#include <string>

namespace grt {

namespace {

constexpr std::int64_t kFurthestFollowed = 24 * 60 * 60;  // seconds after the clock

DateCodeParts partsOf(const ClockReading& reading) {
  return clockDateTime(reading.dateText, reading.timeText);
}

}  // namespace

ClockReading waitForNextSecond(Clock& clock) {
  std::string first = clock.now().timeText;
  for (;;) {
    clock.sleepUntilNextSecond();
    ClockReading reading = clock.now();
    // A sleep that wakes within the same second shows the same time text, so it sleeps again.
    if (reading.timeText != first) return reading;
  }
}

CardStamps::CardStamps(Clock& clock, std::optional<DateCodeParts> above) : clock_(clock) {
  if (!above) return;
  clockSeen_ = partsOf(clock_.now());
  if (secondsBetween(clockSeen_, *above) <= kFurthestFollowed) previous_ = above;
}

void CardStamps::backdate(std::int64_t cards) {
  backdated_ = true;
  clockSeen_ = partsOf(clock_.now());
  // The code just before the first card's.
  const DateCodeParts before = secondsLater(clockSeen_, -std::max<std::int64_t>(cards, 1));
  // With 3 cards at 10:00:10, before is 10:00:07, so next gives 08, 09 and 10 at once; a previous_
  // above 10:00:07 is kept instead, and the codes start just above it.
  if (!previous_ || *previous_ < before) previous_ = before;
}

double CardStamps::next() {
  if (backdated_ && previous_) {
    const DateCodeParts planned = oneSecondLater(*previous_);
    if (clockSeen_ < planned) clockSeen_ = partsOf(clock_.now());
    if (planned <= clockSeen_) {
      previous_ = planned;
      return makeDateCode(planned);
    }
  }
  const ClockReading reading = waitForNextSecond(clock_);
  DateCodeParts stamp = partsOf(reading);
  clockSeen_ = stamp;
  // The clock went back or stood still, so the code still rises by one second.
  if (previous_ && stamp <= *previous_) stamp = oneSecondLater(*previous_);
  previous_ = stamp;
  return makeDateCode(stamp);
}

std::int64_t CardStamps::secondsToWait(std::int64_t cards) const {
  if (!backdated_ || !previous_) return cards;
  const std::int64_t ahead = secondsBetween(clockSeen_, secondsLater(*previous_, cards));
  return std::clamp<std::int64_t>(ahead, 0, cards);
}

}  // namespace grt
