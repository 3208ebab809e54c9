// The Windows machine's parts for SystemPlatform and the programs.

#include "platform/system_parts.h"

#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "platform/system_platform.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_clock.h"
#include "platform/windows/windows_console.h"
#include "platform/windows/windows_files.h"
#include "platform/windows/windows_keyboard.h"

namespace grt {

// A Windows program's files never take the place of a missing standard handle: nothing to do.
void openMissingStandardStreams() {}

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

// The names the files have in the zip, beside the programs.
std::string fullDocumentation(const std::string& program) {
  return "GUIDE.TXT and " + program + ".html, beside the program";
}

std::unique_ptr<FileSystem> makeSystemFileSystem() { return std::make_unique<WindowsFileSystem>(); }

bool standardOutputTakesUtf8() { return GetConsoleOutputCP() == CP_UTF8; }

std::unique_ptr<BufferedConsole> makeStandardConsole() {
  return std::make_unique<WindowsConsole>(GetStdHandle(STD_OUTPUT_HANDLE));
}

std::unique_ptr<SystemKeyboard> makeStandardKeyboard() {
  return std::make_unique<WindowsKeyboard>(GetStdHandle(STD_INPUT_HANDLE));
}

std::unique_ptr<Clock> makeSystemClock() { return std::make_unique<WindowsClock>(); }

}  // namespace grt
