/*
 * Runs the conversion on a Platform built from the test's files, clock and keyboard, drawing on a
 * ScreenConsole that nobody reads. It turns either a return or anything thrown into a RunOutcome,
 * and copies the notes in both cases.
 */
#include "support/in_process_run.h"

#include <exception>

#include "support/screen_console.h"

namespace grt::test {

RunOutcome runInProcess(FileSystem& files, Clock& clock, Keyboard& keyboard, Direction direction,
                        const RunOptions& options) {
  ScreenConsole console;
  Platform platform{"door.cfg", console, keyboard, clock, files};
  RunOutcome outcome;
  try {
    outcome.end = runConversion(platform, direction, options);
  } catch (const PassStopped& stopped) {
    outcome.error = stopped.what();
    outcome.inThePass = true;
    outcome.byASignal = stopped.signalNumber() != 0;
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  outcome.notes = platform.notes;
  return outcome;
}

}  // namespace grt::test
