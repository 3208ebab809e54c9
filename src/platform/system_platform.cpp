/*
 * Builds SystemPlatform from the parts each operating system supplies through system_parts.h. The
 * console, clock and file system are made with Parts, but the keyboard, which takes the terminal
 * over, is made only in start(). restore() puts the console back first, then the keyboard if it
 * exists.
 */
#include "platform/system_platform.h"

#include <optional>

#include "platform/system_parts.h"

namespace grt {

struct SystemPlatform::Parts {
  std::string commandTail;
  std::unique_ptr<BufferedConsole> console = makeStandardConsole();
  std::unique_ptr<Clock> clock = makeSystemClock();
  std::unique_ptr<FileSystem> files = makeSystemFileSystem();
  std::unique_ptr<SystemKeyboard> keyboard;
  std::optional<Platform> platform;
};

SystemPlatform::SystemPlatform(std::string commandTail) : parts_(std::make_unique<Parts>()) {
  parts_->commandTail = std::move(commandTail);
}

// restore() runs before Parts is destroyed, so the terminal is given back even when nothing called
// restore() earlier.
SystemPlatform::~SystemPlatform() { restore(); }

Platform& SystemPlatform::start() {
  parts_->keyboard = makeStandardKeyboard();
  parts_->platform.emplace(Platform{parts_->commandTail, *parts_->console, *parts_->keyboard,
                                    *parts_->clock, *parts_->files});
  return *parts_->platform;
}

void SystemPlatform::restore() {
  parts_->console->restore();
  if (parts_->keyboard) parts_->keyboard->restore();
}

}  // namespace grt
