#pragma once

#include <optional>
#include <string>

namespace grt::test {

// Sets TZ for as long as it lives, so that the machine's local time is that zone's (UTC,
// Europe/Berlin), and gives the old setting back at its end.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone);
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone();

 private:
  std::optional<std::string> old_;
};

}  // namespace grt::test
