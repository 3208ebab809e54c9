#pragma once

// The parts of the real machine that each operating system's folder makes for SystemPlatform,
// besides the files (makeSystemFileSystem): the rest of SystemPlatform is the same on every one.

#include <memory>

#include "platform/buffered_console.h"
#include "platform/clock.h"
#include "platform/keyboard.h"

namespace grt {

// A keyboard that takes its terminal or console over for as long as it lives.
class SystemKeyboard : public Keyboard {
 public:
  // Gives the terminal or console back its settings and drops any input not yet read, so that no
  // stray key reaches the shell. Safe to call more than once.
  virtual void restore() = 0;
};

// The console on standard output, smart and UTF-8 as the screen allows.
std::unique_ptr<BufferedConsole> makeStandardConsole();
// The keyboard on standard input; taking the terminal or console over starts here.
std::unique_ptr<SystemKeyboard> makeStandardKeyboard();
std::unique_ptr<Clock> makeSystemClock();

}  // namespace grt
