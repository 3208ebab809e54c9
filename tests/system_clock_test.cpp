/*
 * Checks that readingAt turns seconds since the epoch into zero-padded day-month-year and
 * hour:minute:second texts of local time, with TZ set to UTC so that local time is UTC.
 */
#include "platform/posix/system_clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

namespace grt {
namespace {

TEST(SystemClock, TextsAreZeroPaddedLocalDateAndTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    std::time_t seconds;
    const char* date;
    const char* time;
  };
  for (const Case& c :
       {Case{0, "01-01-1970", "00:00:00"}, Case{637077909, "03-10-1990", "14:05:09"},
        Case{946719000, "01-01-2000", "09:30:00"}}) {
    ClockReading reading = readingAt(c.seconds);
    EXPECT_EQ(reading.dateText, c.date);
    EXPECT_EQ(reading.timeText, c.time);
  }
}

}  // namespace
}  // namespace grt
