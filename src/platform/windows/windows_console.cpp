#include "platform/windows/windows_console.h"

#include <algorithm>
#include <string>

#include "platform/windows/handle_output.h"
#include "platform/windows/wide_text.h"

namespace grt {

namespace {

bool isHandle(HANDLE output) { return output != nullptr && output != INVALID_HANDLE_VALUE; }

bool isConsole(HANDLE output) {
  DWORD mode = 0;
  return isHandle(output) && GetConsoleMode(output, &mode);
}

}  // namespace

// A console shows every glyph through WriteConsoleW; redirected output is UTF-8 only when the
// console's output code page is, and with no output at all nothing is shown either way.
WindowsConsole::WindowsConsole(HANDLE output)
    : BufferedConsole(isConsole(output),
                      isConsole(output) || !isHandle(output) || GetConsoleOutputCP() == CP_UTF8,
                      "\r\n"),
      output_(output) {}

WindowsConsole::~WindowsConsole() { flush(); }

// The visible window is emptied and the cursor goes to its top left corner, as the escape
// sequences do on a terminal; what scrolled away above stays.
void WindowsConsole::eraseScreen() {
  flush();
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output_, &screen)) return;
  const DWORD width = static_cast<DWORD>(screen.dwSize.X);
  const COORD top{0, screen.srWindow.Top};
  const DWORD cells = width * static_cast<DWORD>(screen.srWindow.Bottom - screen.srWindow.Top + 1);
  DWORD written = 0;
  FillConsoleOutputCharacterW(output_, L' ', cells, top, &written);
  FillConsoleOutputAttribute(output_, screen.wAttributes, cells, top, &written);
  SetConsoleCursorPosition(output_, COORD{screen.srWindow.Left, screen.srWindow.Top});
}

void WindowsConsole::placeCursor(int row, int column) {
  flush();
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output_, &screen)) return;
  const int x = std::clamp(screen.srWindow.Left + column - 1, 0, screen.dwSize.X - 1);
  const int y = std::clamp(screen.srWindow.Top + row - 1, 0, screen.dwSize.Y - 1);
  SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)});
}

void WindowsConsole::keepWindowTitle() {
  // The documented limit of a console title, with its terminating null.
  std::wstring title(64 * 1024, L'\0');
  const DWORD length = GetConsoleTitleW(title.data(), static_cast<DWORD>(title.size()));
  title.resize(length);
  keptTitle_ = title;
}

void WindowsConsole::setWindowTitle(const std::string& text) {
  SetConsoleTitleW(wideFromUtf8(text).c_str());
}

void WindowsConsole::giveWindowTitleBack() { SetConsoleTitleW(keptTitle_.c_str()); }

// FILETIME counts 100-nanosecond ticks.
long long WindowsConsole::wallSecond() const {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return static_cast<long long>(
      ((static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime) /
      10'000'000ull);
}

std::optional<ScreenSize> WindowsConsole::screenSize() const {
  if (!smart()) return std::nullopt;
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output_, &screen)) return std::nullopt;
  return ScreenSize{screen.srWindow.Right - screen.srWindow.Left + 1,
                    screen.srWindow.Bottom - screen.srWindow.Top + 1, "the console window"};
}

// A console takes the text as UTF-16, so that the code page 437 glyphs show whatever its code
// page; redirected output gets the bytes themselves.
void WindowsConsole::send(std::string_view bytes) {
  // A console or a file that is gone: the run goes on without it.
  if (smart()) {
    writeAllToConsole(output_, wideFromUtf8(bytes));
  } else {
    writeAllToFile(output_, bytes);
  }
}

}  // namespace grt
