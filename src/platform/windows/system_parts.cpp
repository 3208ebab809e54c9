// The Windows machine's parts for SystemPlatform and the programs.

#include "platform/system_parts.h"

#include <windows.h>

#include "platform/command_line.h"
#include "platform/system_platform.h"
#include "platform/windows/handle_output.h"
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
  return splitWindowsCommandLine(utf8FromWide(GetCommandLineW()));
}

// A program started from Explorer, a shortcut or a double-click has a console of its own, which
// Windows closes the moment the program ends: the operator would never read its last words. Such
// a start (ShellExecute, or cmd's start) says how to show the new window; Wine started from a
// Unix terminal, whose window stays, says nothing of it. A console that cmd shares stays too.
void waitForKeyIfAloneInConsole() {
  DWORD processes[2] = {};
  if (GetConsoleProcessList(processes, 2) != 1) return;
  STARTUPINFOW start{};
  start.cb = sizeof start;
  GetStartupInfoW(&start);
  if ((start.dwFlags & STARTF_USESHOWWINDOW) == 0) return;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &mode)) return;
  const std::wstring text = L"\r\nPress any key to close this window.";
  DWORD written = 0;
  WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record{};
  DWORD got = 0;
  while (ReadConsoleInputW(input, &record, 1, &got)) {
    if (got == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
}

namespace {

HANDLE standardHandle(StandardStream stream) {
  return GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

}  // namespace

std::optional<int> standardStreamColumns(StandardStream stream) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(standardHandle(stream), &screen)) return std::nullopt;
  return screen.srWindow.Right - screen.srWindow.Left + 1;
}

// A console is given the text as UTF-16, so that a folder named in any language shows as Explorer
// shows it, whatever the console's code page. A file or a pipe is read later by programs that
// expect the console's code page (the OEM one when there is no console), as cmd's own output is.
bool writeStandardText(StandardStream stream, std::string_view text) {
  std::string lines;
  for (const char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  const HANDLE handle = standardHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
  const std::wstring wide = wideFromUtf8(lines);
  if (isConsole(handle)) return writeAllToConsole(handle, wide);
  const UINT codePage = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetOEMCP();
  return writeAllToFile(handle, textInCodePage(wide, codePage));
}

// The names the files have in the zip, beside the programs.
std::string fullDocumentation(const std::string& program) {
  return "GUIDE.TXT and " + program + ".html, beside the program";
}

std::unique_ptr<FileSystem> makeSystemFileSystem() { return std::make_unique<WindowsFileSystem>(); }

// A console shows every glyph, given as UTF-16; a file or a pipe in code page 65001 takes them too.
bool standardOutputTakesUtf8() {
  return isConsole(standardHandle(StandardStream::kOutput)) || GetConsoleOutputCP() == CP_UTF8;
}

std::unique_ptr<BufferedConsole> makeStandardConsole() {
  return std::make_unique<WindowsConsole>(GetStdHandle(STD_OUTPUT_HANDLE));
}

std::unique_ptr<SystemKeyboard> makeStandardKeyboard() {
  return std::make_unique<WindowsKeyboard>(GetStdHandle(STD_INPUT_HANDLE));
}

std::unique_ptr<Clock> makeSystemClock() { return std::make_unique<WindowsClock>(); }

}  // namespace grt
