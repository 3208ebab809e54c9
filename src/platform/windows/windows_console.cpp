#include "platform/windows/windows_console.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/windows/wide_text.h"

namespace grt {

namespace {

constexpr std::size_t kFlushThreshold = 4096;
// ENABLE_VIRTUAL_TERMINAL_PROCESSING, which older SDK headers lack.
constexpr DWORD kVirtualTerminalProcessing = 0x0004;

}  // namespace

WindowsConsole::WindowsConsole(HANDLE output) : output_(output) {
  if (output_ == nullptr || output_ == INVALID_HANDLE_VALUE) return;  // nowhere to show anything
  if (!GetConsoleMode(output_, &originalMode_)) {
    utf8_ = GetConsoleOutputCP() == CP_UTF8;
    return;
  }
  smart_ = true;
  DWORD wanted = originalMode_ | ENABLE_PROCESSED_OUTPUT | kVirtualTerminalProcessing;
  DWORD now = 0;
  if (wanted == originalMode_) {
    virtualTerminal_ = true;
  } else if (SetConsoleMode(output_, wanted) && GetConsoleMode(output_, &now) &&
             (now & kVirtualTerminalProcessing) != 0) {
    virtualTerminal_ = true;
    modeChanged_ = true;
  }
}

WindowsConsole::~WindowsConsole() { restore(); }

void WindowsConsole::restore() {
  flush();
  if (!modeChanged_) return;
  modeChanged_ = false;
  SetConsoleMode(output_, originalMode_);
}

void WindowsConsole::clearScreen() {
  if (!smart_) {
    endPartialLine();
    return;
  }
  atLineStart_ = true;
  if (virtualTerminal_) {
    append("\x1b[H\x1b[2J");
    return;
  }
  // The visible window is emptied and the cursor goes to its top left corner, as the escape
  // sequences do on a terminal; what scrolled away above stays.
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

void WindowsConsole::moveCursor(int row, int column) {
  if (!smart_) {
    if (column == 1) endPartialLine();
    return;
  }
  atLineStart_ = column == 1;
  if (virtualTerminal_) {
    append("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
    return;
  }
  flush();
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output_, &screen)) return;
  const int x = std::clamp(screen.srWindow.Left + column - 1, 0, screen.dwSize.X - 1);
  const int y = std::clamp(screen.srWindow.Top + row - 1, 0, screen.dwSize.Y - 1);
  SetConsoleCursorPosition(output_, COORD{static_cast<SHORT>(x), static_cast<SHORT>(y)});
}

void WindowsConsole::write(std::string_view text) {
  if (text.empty()) return;
  append(translateCp437(text, utf8_));
  atLineStart_ = false;
}

// CR LF on both: it is the line end of Windows' text files, and what the console needs.
void WindowsConsole::writeLine(std::string_view text) {
  write(text);
  append("\r\n");
  atLineStart_ = true;
  flush();
}

void WindowsConsole::beep() {
  if (!smart_) return;
  append("\a");
  flush();
}

std::optional<ScreenSize> WindowsConsole::screenSize() const {
  if (!smart_) return std::nullopt;
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!GetConsoleScreenBufferInfo(output_, &screen)) return std::nullopt;
  return ScreenSize{screen.srWindow.Right - screen.srWindow.Left + 1,
                    screen.srWindow.Bottom - screen.srWindow.Top + 1};
}

void WindowsConsole::flush() {
  if (pending_.empty()) return;
  if (smart_) {
    std::wstring wide = wideFromUtf8(pending_);
    std::size_t done = 0;
    while (done < wide.size()) {
      DWORD put = 0;
      if (!WriteConsoleW(output_, wide.data() + done, static_cast<DWORD>(wide.size() - done), &put,
                         nullptr) ||
          put == 0) {
        break;  // the console is gone; the run goes on without it
      }
      done += put;
    }
  } else {
    std::size_t done = 0;
    while (done < pending_.size()) {
      DWORD put = 0;
      if (!WriteFile(output_, pending_.data() + done, static_cast<DWORD>(pending_.size() - done),
                     &put, nullptr) ||
          put == 0) {
        break;
      }
      done += put;
    }
  }
  pending_.clear();
}

void WindowsConsole::append(std::string_view bytes) {
  pending_ += bytes;
  if (pending_.size() >= kFlushThreshold) flush();
}

void WindowsConsole::endPartialLine() {
  if (atLineStart_) return;
  append("\r\n");
  atLineStart_ = true;
}

}  // namespace grt
