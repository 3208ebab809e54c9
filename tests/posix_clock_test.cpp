#include "platform/posix/posix_clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

namespace grt {
namespace {

TEST(PosixClock, TextsAreZeroPaddedLocalDateAndTime) {
  setenv("TZ", "UTC", 1);
  tzset();
  struct Case {
    std::time_t seconds;
    const char* date;
    const char* time;
  };
  for (const Case& c :
       {Case{0, "01-01-1970", "00:00:00"}, Case{637077909, "03-10-1990", "14:05:09"},
        Case{946719000, "01-01-2000", "09:30:00"},
        // Past the end of a 32-bit time_t (03:14:07 UTC, 19 January 2038), which the 32-bit
        // builds must reach too
        Case{2147483647, "01-19-2038", "03:14:07"}, Case{2147483648, "01-19-2038", "03:14:08"},
        Case{2531989199, "03-27-2050", "10:19:59"}, Case{4294967296, "02-07-2106", "06:28:16"}}) {
    ClockReading reading = readingAt(c.seconds);
    EXPECT_EQ(reading.dateText, c.date);
    EXPECT_EQ(reading.timeText, c.time);
  }
}

}  // namespace
}  // namespace grt
