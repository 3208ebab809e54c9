#pragma once

#include <ctime>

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

  int readings() const { return readings_; }
  std::int64_t secondsSlept() const { return secondsSlept_; }

 private:
  std::time_t seconds_;
  int readings_ = 0;
  std::int64_t secondsSlept_ = 0;
};

}  // namespace grt::test
