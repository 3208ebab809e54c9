/*
 * Keeps the time as a count of seconds since the epoch that changes only through the sleep calls.
 * now formats it in UTC and counts readings. sleepUntilNextSecond adds one second, counts a wait,
 * then applies any steps registered for that wait's number; sleepSeconds adds its amount without
 * counting a wait.
 */
#include "support/fake_clock.h"

#include <chrono>
#include <cstdio>

namespace grt::test {

// Civil time in UTC through the standard calendar, which every system's library has (timegm and
// gmtime_r are not everywhere).
FakeClock::FakeClock(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year{year} / static_cast<unsigned>(month) /
                      static_cast<unsigned>(day)};
  seconds_ =
      static_cast<std::time_t>((sys_seconds{date} + hours{hour} + minutes{minute} + seconds{second})
                                   .time_since_epoch()
                                   .count());
}

ClockReading FakeClock::now() {
  using namespace std::chrono;
  ++readings_;
  const sys_seconds instant{seconds{seconds_}};
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  // hh_mm_ss splits the time since midnight; 13:05:09 on 1 January 1993 gives "01-01-1993" and
  // "13:05:09", month before day.
  const hh_mm_ss time{instant - day};
  char dateText[48];
  char timeText[48];
  std::snprintf(dateText, sizeof dateText, "%02u-%02u-%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  std::snprintf(timeText, sizeof timeText, "%02d:%02d:%02d", static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()));
  return {dateText, timeText};
}

void FakeClock::sleepUntilNextSecond() {
  ++seconds_;
  ++secondsSlept_;
  ++waits_;
  // Every step registered for this wait number applies, so two steps for the same wait add up.
  // After stepAfter(3, -3600), the third wait moves the clock by 1 - 3600 = -3599 seconds, and
  // only the 1 counts as slept.
  for (const auto& [after, seconds] : steps_) {
    if (after == waits_) seconds_ += static_cast<std::time_t>(seconds);
  }
}

void FakeClock::stepAfter(std::int64_t sleeps, std::int64_t seconds) {
  steps_.emplace_back(sleeps, seconds);
}

void FakeClock::sleepSeconds(std::int32_t seconds) {
  // waits_ is left unchanged, so a sleep of whole seconds never triggers a step.
  seconds_ += seconds;
  secondsSlept_ += seconds;
}

}  // namespace grt::test
