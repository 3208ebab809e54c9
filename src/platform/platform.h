#pragma once

// Everything the program needs of the machine: the only way the rest of the code touches it.

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/keyboard.h"

namespace grt {

struct Platform {
  std::string commandTail;  // the command line after the program name, leading blanks dropped
  Console& console;
  Keyboard& keyboard;
  Clock& clock;
  FileSystem& files;
  // What the run has yet to say once it has ended, however it ended, a line each after its own
  // message: a lock file it could not remove.
  std::vector<std::string> notes = {};
};

}  // namespace grt
