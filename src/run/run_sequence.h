#pragma once

// The program's one driver: command line, configuration, scan, title box, decision,
// confirmation, conversion pass and completion, in that order and never back.

#include <stdexcept>
#include <string>

#include "cards/direction.h"
#include "platform/platform.h"
#include "run/run_options.h"

namespace grt {

enum class RunEnd {
  kUsage,      // nothing on the command line
  kNoCards,    // nothing to convert
  kAborted,    // the operator declined at the prompt
  kCompleted,  // every category converted
};

int exitStatus(RunEnd end);

// A failure that stopped the conversion pass. Its message says what failed, which categories are
// converted and which are as they were, and that running the program again finishes the job.
class PassStopped : public std::runtime_error {
 public:
  PassStopped(const std::string& message, int signalNumber)
      : std::runtime_error(message), signalNumber_(signalNumber) {}
  int signalNumber() const { return signalNumber_; }  // 0 unless a signal stopped the pass

 private:
  int signalNumber_;
};

// Runs the program that converts in `direction` to one of its ends. Both take the same lock, scan
// with the same checks, ask the same question and stop the same way; they differ in their screens
// and in what there is to do. Errors before the pass (a bad configuration, a category file that
// cannot be converted safely) are thrown before anything is drawn.
RunEnd runConversion(Platform& platform, Direction direction = Direction::kUpgrade,
                     const RunOptions& options = {});

}  // namespace grt
