#include "support/time_zone.h"

#include <stdlib.h>
#include <time.h>

namespace grt::test {

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
  if (const char* old = getenv("TZ")) old_ = old;
  setenv("TZ", zone.c_str(), 1);
  tzset();  // localtime_r reads TZ again only after tzset
}

ScopedTimeZone::~ScopedTimeZone() {
  if (old_) {
    setenv("TZ", old_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace grt::test
