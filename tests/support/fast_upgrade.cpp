#include "support/fast_upgrade.h"

#include <cstdlib>
#include <stdexcept>

#include "support/fast_clock.h"

namespace grt::test {

PtyProgram upgradeWithFastClock(const TempDir& dir, int speedUp) {
  const char* program = std::getenv("GRTBOOK_UPGRADE");
  if (program == nullptr) throw std::runtime_error("GRTBOOK_UPGRADE is not set");
  PtyProgram upgrade;
  upgrade.path = program;
  upgrade.arguments = {"door.cfg"};
  upgrade.workingDirectory = dir.path().string();
  upgrade.environment = fastClockEnvironment(speedUp);
  return upgrade;
}

}  // namespace grt::test
