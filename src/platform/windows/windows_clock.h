#pragma once

#include "platform/clock.h"

namespace grt {

// The machine's clock in local time. Its waits sleep on the interrupt event, so Ctrl-C ends them.
class WindowsClock : public Clock {
 public:
  ClockReading now() override;
  void sleepUntilNextSecond() override;
  void sleepSeconds(std::int32_t seconds) override;
};

}  // namespace grt
