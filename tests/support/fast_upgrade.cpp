/*
 * upgradeWithFastClock describes one conversion program run on door.cfg in the directory, with the
 * libfaketime environment. runAnsweringP starts it with pipes, sends P, closes input and collects
 * the exit code and both streams.
 */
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

AnsweredRun runAnsweringP(const TempDir& dir, Direction direction, const std::string& path,
                          std::optional<uid_t> user) {
  PtyProgram program = upgradeWithFastClock(dir, 100, direction);
  program.streams = Streams::pipes;
  if (!path.empty()) program.path = path;
  if (user) {
    program.user = *user;
    // The group id is set to the same number as the user id.
    program.group = static_cast<gid_t>(*user);
  }
  PtyRunner runner(program);
  runner.sendInput("P");
  // Closing input after P means any later read by the program sees end of input.
  runner.closeInput();
  std::optional<ExitStatus> status = runner.waitForExit();
  // No exit status from waitForExit is taken as a hang: exit code -1 and no output kept.
  if (!status) return {-1, "the program hangs", ""};
  return {status->exitCode, runner.errorOutput(), runner.output()};
}

}  // namespace grt::test
