#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/buffered_console.h"

namespace grt {

// The console on a Windows handle, standard output by default.
//
// A real console is the smart console: the screen is cleared and the cursor placed through the
// console API on every Windows from 7 to 11, and text goes out as UTF-16 through WriteConsoleW, so
// the code page 437 glyphs show whatever the console's code page. Virtual terminal sequences are
// never relied on: a console can accept ENABLE_VIRTUAL_TERMINAL_PROCESSING and still print an
// escape sequence as text, which breaks the title box. The console's mode is left as it is.
// Redirected output is the plain console, as a pipe on Linux gets: lines only, no cursor movement,
// no beep, UTF-8 when the console's output code page is UTF-8 and the ASCII fallback otherwise. No
// byte of a caller's text acts as a control character.
class WindowsConsole : public BufferedConsole {
 public:
  // The line end is CR LF, smart or plain: it is the line end of Windows' text files, and what the
  // console needs.
  explicit WindowsConsole(HANDLE output);
  ~WindowsConsole() override;

  // The console window's visible part (not its scroll-back buffer), as a terminal's window size
  // is; nullopt for redirected output.
  std::optional<ScreenSize> screenSize() const override;

  using BufferedConsole::smart;

 private:
  void send(std::string_view bytes) override;
  void eraseScreen() override;
  void placeCursor(int row, int column) override;
  // The console window's title, through GetConsoleTitleW and SetConsoleTitleW.
  void keepWindowTitle() override;
  void setWindowTitle(const std::string& text) override;
  void giveWindowTitleBack() override;
  long long wallSecond() const override;

  HANDLE output_;
  std::wstring keptTitle_;
};

}  // namespace grt
