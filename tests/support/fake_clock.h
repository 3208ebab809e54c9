#pragma once

#include <ctime>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace grt::test {

// A clock that moves only when the program sleeps, so a test never waits. It shows UTC, so the
// texts do not depend on the machine's time zone.
class FakeClock : public Clock {
 public:
  // year, month, day, hour, minute, second of the first reading
  FakeClock(int year, int month, int day, int hour, int minute, int second);

  ClockReading now() override;
  void sleepUntilNextSecond() override;
  void sleepSeconds(std::int32_t seconds) override;

  // After its `sleeps`-th wait for the next second the clock also moves by `seconds`: back when
  // negative, as the autumn change or a clock corrected by hand moves it, forward otherwise.
  void stepAfter(std::int64_t sleeps, std::int64_t seconds);

  int readings() const { return readings_; }
  std::int64_t secondsSlept() const { return secondsSlept_; }

 private:
  std::time_t seconds_;
  int readings_ = 0;
  std::int64_t secondsSlept_ = 0;
  std::int64_t waits_ = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> steps_;  // after which wait, by how much
};

}  // namespace grt::test
