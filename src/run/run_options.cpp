/*
 * Strips a leading --backdate, for the upgrade only. The downgrade keeps it as the configuration
 * file's name.
 */
#include "run/run_options.h"

namespace grt {

RunOptions takeRunOptions(std::vector<std::string>& arguments, Direction direction) {
  RunOptions options;
  if (direction == Direction::kUpgrade && !arguments.empty() && arguments.front() == "--backdate") {
    options.backdate = true;
    arguments.erase(arguments.begin());
  }
  return options;
}

}  // namespace grt
