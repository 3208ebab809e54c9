#pragma once

// The programs the build made, for the tests that run them as an operator would. ctest names
// them in GRTBOOK_UPGRADE, GRTBOOK_DOWNGRADE, GRTBOOK_INSPECT and KEY_PROBE; run by hand, the tests
// find them beside themselves. Each throws when its program is nowhere to be found.

#include <string>

#include "cards/direction.h"

namespace grt::test {

std::string upgradeProgram();    // grtbook-upgrade
std::string downgradeProgram();  // grtbook-downgrade
std::string inspectProgram();    // grtbook-inspect
std::string keyProbeProgram();   // key_probe, the keyboard's stand-in for the program

// The program that converts in `direction`.
std::string conversionProgram(Direction direction);

}  // namespace grt::test
