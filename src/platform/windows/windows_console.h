#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace grt {

// The console on a Windows handle, standard output by default.
//
// A real console is the smart console: the screen is cleared and the cursor placed with virtual
// terminal sequences where the console understands them (Windows 10 on), with the console API
// elsewhere, and text goes out as UTF-16 through WriteConsoleW, so the code page 437 glyphs show
// whatever the console's code page. Redirected output is the plain console, as a pipe on Linux
// gets: lines only, no cursor movement, no beep, UTF-8 when the console's output code page is
// UTF-8 and the ASCII fallback otherwise. No byte of a caller's text acts as a control character.
class WindowsConsole : public Console {
 public:
  explicit WindowsConsole(HANDLE output);
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;
  ~WindowsConsole() override;

  void clearScreen() override;
  void moveCursor(int row, int column) override;
  void write(std::string_view text) override;
  void writeLine(std::string_view text) override;
  void beep() override;
  // The console window's visible part (not its scroll-back buffer), as a terminal's window size
  // is; nullopt for redirected output.
  std::optional<ScreenSize> screenSize() const override;

  void flush();
  // Flushes, and gives the console back the mode it had.
  void restore();

  bool smart() const { return smart_; }
  bool virtualTerminal() const { return virtualTerminal_; }

 private:
  void append(std::string_view bytes);
  void endPartialLine();

  HANDLE output_;
  bool smart_ = false;
  bool virtualTerminal_ = false;
  bool utf8_ = true;
  bool modeChanged_ = false;
  DWORD originalMode_ = 0;
  bool atLineStart_ = true;
  std::string pending_;  // UTF-8 for a console, the bytes themselves for redirected output
};

}  // namespace grt
