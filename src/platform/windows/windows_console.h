#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "platform/buffered_console.h"

namespace grt {

// The console on a Windows handle, standard output by default.
//
// A real console is the smart console: the screen is cleared and the cursor placed with virtual
// terminal sequences where the console understands them (Windows 10 on), with the console API
// elsewhere, and text goes out as UTF-16 through WriteConsoleW, so the code page 437 glyphs show
// whatever the console's code page. Redirected output is the plain console, as a pipe on Linux
// gets: lines only, no cursor movement, no beep, UTF-8 when the console's output code page is
// UTF-8 and the ASCII fallback otherwise. No byte of a caller's text acts as a control character.
class WindowsConsole : public BufferedConsole {
 public:
  // The line end is CR LF, smart or plain: it is the line end of Windows' text files, and what the
  // console needs.
  explicit WindowsConsole(HANDLE output);
  ~WindowsConsole() override;

  // The console window's visible part (not its scroll-back buffer), as a terminal's window size
  // is; nullopt for redirected output.
  std::optional<ScreenSize> screenSize() const override;

  // Flushes, and gives the console back the mode it had.
  void restore() override;

  using BufferedConsole::smart;

 private:
  // mode: the console's mode, nullopt when the output is no console.
  WindowsConsole(HANDLE output, std::optional<DWORD> mode);

  void send(std::string_view bytes) override;
  // Through the console API where the console has no virtual terminal sequences.
  void eraseScreen() override;
  void placeCursor(int row, int column) override;

  HANDLE output_;
  bool virtualTerminal_ = false;
  bool modeChanged_ = false;
  DWORD originalMode_ = 0;
};

}  // namespace grt
