#pragma once

// A door's card database in a directory, and the real program set up to run on it with a fast
// clock, for tests that stop the program from outside.

#include <string>
#include <vector>

#include "support/card_fixtures.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace grt::test {

struct CategoryFixture {
  std::string name;  // as listed in the configuration
  Bytes file;        // catK.dat, in the old layout
};

// Writes door.cfg listing the categories in order and cat1.dat, cat2.dat, ... beside it.
void writeDoorDatabase(const TempDir& dir, const std::vector<CategoryFixture>& categories);

// grtbook-upgrade door.cfg in `dir`, its clock running `speedUp` times faster through libfaketime,
// so that a pass of many cards takes a fraction of a second and its waits still wait.
PtyProgram upgradeWithFastClock(const TempDir& dir, int speedUp);

}  // namespace grt::test
