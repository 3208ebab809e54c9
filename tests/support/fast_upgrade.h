#pragma once

// The real program set up to run on a door's database with a fast clock, for tests that stop it
// from outside.

#include <sys/types.h>

#include <optional>
#include <string>

#include "cards/direction.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace grt::test {

// grtbook-upgrade door.cfg in `dir` (or grtbook-downgrade), its clock running `speedUp` times
// faster through libfaketime, so that a pass of many cards takes a fraction of a second and its
// waits still wait.
PtyProgram upgradeWithFastClock(const TempDir& dir, int speedUp,
                                Direction direction = Direction::kUpgrade);

// How a run ended: its exit status (-1 when it hangs), standard error and standard output.
struct AnsweredRun {
  int exitCode = -1;
  std::string error;
  std::string output;  // the screens
};

// The program of upgradeWithFastClock (speed 100) in `dir`, answering P, its standard streams on
// pipes: started from `path` when one is given, and as `user` (with the user's number as its
// group: nogroup for nobody) when one is given.
AnsweredRun runAnsweringP(const TempDir& dir, Direction direction, const std::string& path = "",
                          std::optional<uid_t> user = {});

}  // namespace grt::test
