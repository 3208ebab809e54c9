#pragma once

#include <windows.h>

namespace grt {

// A manual-reset event, set once Ctrl-C, Ctrl-Break or the closing of the console window has been
// recorded: every wait of the program waits on it too, so that it wakes up at once.
HANDLE interruptWakeEvent();

}  // namespace grt
