#pragma once

// The whole run in this process, on parts a test chooses, for tests that look at how it ends.

#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run/run_sequence.h"

namespace grt::test {

struct RunOutcome {
  std::optional<RunEnd> end;       // set when the run returned
  std::string error;               // the message of what it threw
  bool inThePass = false;          // it stopped the conversion pass
  bool byASignal = false;          // what it threw says a signal stopped it
  std::vector<std::string> notes;  // what it had yet to say after its end
};

// Runs `grtbook-upgrade door.cfg` (or grtbook-downgrade) in the current directory with these
// files, clock and keys; what it draws is dropped. Catches whatever the run throws, as the
// program's main would.
RunOutcome runInProcess(FileSystem& files, Clock& clock, Keyboard& keyboard,
                        Direction direction = Direction::kUpgrade, const RunOptions& options = {});

}  // namespace grt::test
