#include "platform/system_platform.h"

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <optional>

#include "platform/windows/wide_text.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_files.h"
#include "platform/windows/windows_keyboard.h"

namespace grt {

// The arguments come from the wide command line, not from argv, whose texts are in the ANSI code
// page and have already lost every character that it lacks.
std::vector<std::string> programArguments(int /*argc*/, char** /*argv*/) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide == nullptr) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::unique_ptr<FileSystem> makeSystemFileSystem() { return std::make_unique<WindowsFileSystem>(); }

bool standardOutputTakesUtf8() { return GetConsoleOutputCP() == CP_UTF8; }

struct SystemPlatform::Parts {
  std::string commandTail;
  WindowsConsole console{GetStdHandle(STD_OUTPUT_HANDLE)};
  WindowsClock clock;
  WindowsFileSystem files;
  std::optional<WindowsKeyboard> keyboard;
  std::optional<Platform> platform;
};

SystemPlatform::SystemPlatform(std::string commandTail) : parts_(std::make_unique<Parts>()) {
  parts_->commandTail = std::move(commandTail);
}

SystemPlatform::~SystemPlatform() { restore(); }

Platform& SystemPlatform::start() {
  parts_->keyboard.emplace(GetStdHandle(STD_INPUT_HANDLE));
  parts_->platform.emplace(Platform{parts_->commandTail, parts_->console, *parts_->keyboard,
                                    parts_->clock, parts_->files});
  return *parts_->platform;
}

void SystemPlatform::restore() {
  parts_->console.restore();
  if (parts_->keyboard) parts_->keyboard->restore();
}

}  // namespace grt
