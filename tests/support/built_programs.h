#pragma once

// The programs the build made, for the tests that run them as an operator would. ctest names
// them in GRTBOOK_UPGRADE, GRTBOOK_INSPECT and KEY_PROBE; run by hand, the tests find them
// beside themselves. Each throws when its program is nowhere to be found.

#include <string>

namespace grt::test {

std::string upgradeProgram();   // grtbook-upgrade
std::string inspectProgram();   // grtbook-inspect
std::string keyProbeProgram();  // key_probe, the keyboard's stand-in for the program

}  // namespace grt::test
