// The POSIX machine's parts for SystemPlatform and the programs.

#include "platform/system_parts.h"

#include <unistd.h>

#include "platform/posix/posix_files.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/terminal_console.h"
#include "platform/posix/terminal_keyboard.h"
#include "platform/posix/utf8_locale.h"
#include "platform/system_platform.h"

namespace grt {

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::vector<std::string> namesMatching(const std::string& argument) { return {argument}; }

std::unique_ptr<FileSystem> makeSystemFileSystem() { return std::make_unique<PosixFileSystem>(); }

bool standardOutputTakesUtf8() { return localeIsUtf8(); }

std::unique_ptr<BufferedConsole> makeStandardConsole() {
  return makeTerminalConsole(STDOUT_FILENO);
}

std::unique_ptr<SystemKeyboard> makeStandardKeyboard() {
  return std::make_unique<TerminalKeyboard>(STDIN_FILENO);
}

std::unique_ptr<Clock> makeSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace grt
