#include "support/fast_upgrade.h"

#include "support/built_programs.h"
#include "support/fast_clock.h"

namespace grt::test {

PtyProgram upgradeWithFastClock(const TempDir& dir, int speedUp, Direction direction) {
  PtyProgram upgrade;
  upgrade.path = conversionProgram(direction);
  upgrade.arguments = {"door.cfg"};
  upgrade.workingDirectory = dir.path().string();
  upgrade.environment = fastClockEnvironment(speedUp);
  return upgrade;
}

}  // namespace grt::test
