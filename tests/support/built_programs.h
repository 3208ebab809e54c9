#pragma once

// The programs the build made, for the tests that run them as an operator would. ctest names
// them in GRTBOOK_UPGRADE, GRTBOOK_DOWNGRADE, GRTBOOK_INSPECT and KEY_PROBE; run by hand, the tests
// find them beside themselves. Each throws when its program is nowhere to be found.

#include <string>
#include <vector>

#include "cards/direction.h"
#include "support/temp_dir.h"

namespace grt::test {

std::string upgradeProgram();    // grtbook-upgrade
std::string downgradeProgram();  // grtbook-downgrade
std::string inspectProgram();    // grtbook-inspect
std::string keyProbeProgram();   // key_probe, the keyboard's stand-in for the program

// The program that converts in `direction`.
std::string conversionProgram(Direction direction);

// How to start a built program on this machine. Directly in a native build; in a cross build
// through the emulator that runs the target's programs (qemu), which is then what is executed.
struct ProgramStart {
  std::vector<std::string> argv;         // argv[0] is the file to execute
  std::vector<std::string> environment;  // as PtyProgram::environment, for the executed file
};
ProgramStart programStart(const std::string& path, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& environment);

// A copy of a built program that any user can run, for a test that runs it as another user: the
// build's own directory may lie where only its owner can go (root's home, a directory made by
// mktemp -d). The copy is alone in a fresh directory under the temporary directory, open to every
// user (0755), and goes with it.
class ProgramForEveryone {
 public:
  explicit ProgramForEveryone(const std::string& program);
  const std::string& path() const { return path_; }

 private:
  TempDir directory_;
  std::string path_;
};

// Whether the built programs run under an emulator.
bool programsEmulated();

// What a program wrote, without the emulator's own report of its end: qemu says on the terminal
// when a signal that dumps core (SIGQUIT) ended the program.
std::string withoutEmulatorReports(std::string output);

}  // namespace grt::test
