#pragma once

// The real program set up to run on a door's database with a fast clock, for tests that stop it
// from outside.

#include "cards/direction.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace grt::test {

// grtbook-upgrade door.cfg in `dir` (or grtbook-downgrade), its clock running `speedUp` times
// faster through libfaketime, so that a pass of many cards takes a fraction of a second and its
// waits still wait.
PtyProgram upgradeWithFastClock(const TempDir& dir, int speedUp,
                                Direction direction = Direction::kUpgrade);

}  // namespace grt::test
