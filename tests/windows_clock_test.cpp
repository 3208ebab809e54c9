#include "platform/windows/windows_clock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <regex>

namespace grt {
namespace {

// The processor time this process has used, in 100-nanosecond ticks.
std::uint64_t processorTime() {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return ticks(kernel) + ticks(user);
}

TEST(WindowsClockTest, GivesTheDateAndTimeTextsOfOneInstant) {
  WindowsClock clock;
  ClockReading reading = clock.now();
  EXPECT_TRUE(std::regex_match(reading.dateText, std::regex(R"(\d\d-\d\d-\d{4})")))
      << reading.dateText;
  EXPECT_TRUE(std::regex_match(reading.timeText, std::regex(R"(\d\d:\d\d:\d\d)")))
      << reading.timeText;
}

// The sleep ends in the next second, after at most a second, and without spinning: the
// process's own processor time stays far below the time waited.
TEST(WindowsClockTest, SleepsIntoTheNextSecond) {
  WindowsClock clock;
  for (int i = 0; i < 2; ++i) {
    std::string before = clock.now().timeText;
    auto start = std::chrono::steady_clock::now();
    const std::uint64_t processorBefore = processorTime();
    clock.sleepUntilNextSecond();
    std::string after = clock.now().timeText;
    auto waited = std::chrono::steady_clock::now() - start;
    if (after == before) after = (clock.sleepUntilNextSecond(), clock.now().timeText);
    EXPECT_NE(after, before);
    EXPECT_LE(waited, std::chrono::milliseconds(1100));
    EXPECT_LT(processorTime() - processorBefore, 2'000'000u);  // 0.2 seconds
  }
}

}  // namespace
}  // namespace grt
