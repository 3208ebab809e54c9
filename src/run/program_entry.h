#pragma once

#include "cards/direction.h"

namespace grt {

// The whole life of grtbook-upgrade or grtbook-downgrade: answers --help and --version, hands the
// real machine to the run, restores the terminal, reports an error on standard error with the
// program's name and returns the exit status (or ends by the signal that stopped the run); alone
// in a console of its own (Windows' double-click) it waits for a key first.
int runProgram(int argc, char** argv, Direction direction);

}  // namespace grt
