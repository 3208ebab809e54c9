#include "platform/windows/windows_clock.h"

#include <windows.h>

#include <cstdio>

#include "platform/signals.h"
#include "platform/windows/interrupt_wake.h"

namespace grt {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;  // FILETIME counts 100-nanosecond ticks
constexpr std::uint64_t kTicksPerMillisecond = 10'000;

// Sleeps for the given time or until an interrupt is recorded, which it then throws.
void sleepOrWake(DWORD milliseconds) {
  throwIfInterrupted();
  if (WaitForSingleObject(interruptWakeEvent(), milliseconds) == WAIT_OBJECT_0) {
    throwIfInterrupted();
  }
}

std::uint64_t systemTicks() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace

// GetLocalTime gives the date and the time of one instant, so they never straddle midnight.
ClockReading WindowsClock::now() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  char date[48];
  char time[48];
  std::snprintf(date, sizeof date, "%02u-%02u-%04u", local.wMonth, local.wDay,
                local.wYear % 10000u);
  std::snprintf(time, sizeof time, "%02u:%02u:%02u", local.wHour, local.wMinute, local.wSecond);
  return {date, time};
}

// Local time differs from UTC by whole minutes, so its seconds turn with the system time's. A
// wait that ends a little early (the timer's resolution is coarse) is followed by another by the
// caller, who reads the clock again.
void WindowsClock::sleepUntilNextSecond() {
  std::uint64_t left = kTicksPerSecond - systemTicks() % kTicksPerSecond;
  sleepOrWake(static_cast<DWORD>((left + kTicksPerMillisecond - 1) / kTicksPerMillisecond));
}

void WindowsClock::sleepSeconds(std::int32_t seconds) {
  const ULONGLONG deadline =
      GetTickCount64() + static_cast<ULONGLONG>(seconds > 0 ? seconds : 0) * 1000u;
  for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
    sleepOrWake(static_cast<DWORD>(deadline - now));
  }
  throwIfInterrupted();
}

}  // namespace grt
