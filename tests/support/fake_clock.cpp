#include "support/fake_clock.h"

#include <cstdio>

namespace grt::test {

FakeClock::FakeClock(int year, int month, int day, int hour, int minute, int second) {
  std::tm civil{};
  civil.tm_year = year - 1900;
  civil.tm_mon = month - 1;
  civil.tm_mday = day;
  civil.tm_hour = hour;
  civil.tm_min = minute;
  civil.tm_sec = second;
  seconds_ = timegm(&civil);
}

ClockReading FakeClock::now() {
  ++readings_;
  std::tm civil{};
  gmtime_r(&seconds_, &civil);
  char date[48];
  char time[48];
  std::snprintf(date, sizeof date, "%02d-%02d-%04d", civil.tm_mon + 1, civil.tm_mday,
                civil.tm_year + 1900);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", civil.tm_hour, civil.tm_min, civil.tm_sec);
  return {date, time};
}

void FakeClock::sleepUntilNextSecond() {
  ++seconds_;
  ++secondsSlept_;
}

void FakeClock::sleepSeconds(std::int32_t seconds) {
  seconds_ += seconds;
  secondsSlept_ += seconds;
}

}  // namespace grt::test
