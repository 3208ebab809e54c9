/*
 * Assembles the POSIX machine for SystemPlatform. The console on standard output, the clock and
 * the files exist from construction, while the keyboard on standard input is made only in start(),
 * so the terminal is left alone until then; restore() flushes the screen and gives the keyboard
 * back only once start() has made it.
 */
#include "platform/system_platform.h"

#include <unistd.h>

#include <optional>

#include "platform/posix/posix_files.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/terminal_console.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/utf8_locale.h"

namespace grt {

std::vector<std::string> programArguments(int argc, char** argv) {
  // Skips argv[0], the program's name, when there is one: argc 3 gives two texts, and argc 0 gives
  // an empty range instead of stepping past argv's end.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::unique_ptr<FileSystem> makeSystemFileSystem() { return std::make_unique<PosixFileSystem>(); }

bool standardOutputTakesUtf8() { return localeIsUtf8(); }

struct SystemPlatform::Parts {
  std::string commandTail;
  std::unique_ptr<TerminalConsole> console = makeTerminalConsole(STDOUT_FILENO);
  SystemClock clock;
  PosixFileSystem files;
  std::optional<TerminalKeyboard> keyboard;
  std::optional<Platform> platform;
};

SystemPlatform::SystemPlatform(std::string commandTail) : parts_(std::make_unique<Parts>()) {
  parts_->commandTail = std::move(commandTail);
}

SystemPlatform::~SystemPlatform() { restore(); }

Platform& SystemPlatform::start() {
  parts_->keyboard.emplace(STDIN_FILENO);
  parts_->platform.emplace(Platform{parts_->commandTail, *parts_->console, *parts_->keyboard,
                                    parts_->clock, parts_->files});
  return *parts_->platform;
}

void SystemPlatform::restore() {
  parts_->console->flush();
  if (parts_->keyboard) parts_->keyboard->restore();
}

}  // namespace grt
