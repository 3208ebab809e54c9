#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace grt {

// Ninja's rule: escape sequences only for a terminal that understands them, that is a tty whose
// TERM is set and is not "dumb". Pipes and log files get plain lines.
bool isSmartTerminal(int fd);

// The console on a file descriptor. Every text byte goes out translated from code page 437 (as
// UTF-8 or as the ASCII fallback), so no byte of a caller's text can act as a control character;
// the only escape sequences and BEL bytes are this class's own, and only when smart.
//
// Output is kept in a buffer that goes out at every line end, every beep and before the buffer
// grows large, so everything shown before the program waits (for a key, for the clock) has
// reached the terminal. A failed write drops the pending output: losing the screen must not stop
// a conversion.
class TerminalConsole : public Console {
 public:
  TerminalConsole(int fd, bool smart, bool utf8);
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;
  ~TerminalConsole() override;

  // Smart: home the cursor and erase the screen. Plain: only end a partly written line, so the
  // next screen starts on a line of its own.
  void clearScreen() override;
  // Smart: ESC [ row ; column H. Plain: a pipe has no cursor; moving to column 1 ends a partly
  // written line, anything else writes nothing.
  void moveCursor(int row, int column) override;
  void write(std::string_view text) override;
  // The line end is CR LF on a smart terminal, since the keyboard's raw mode may have switched
  // off the terminal's own newline translation; a plain "\n" elsewhere.
  void writeLine(std::string_view text) override;
  // BEL on a smart terminal; nothing elsewhere (a BEL byte in a log is noise).
  void beep() override;
  // Smart: the window's size as the terminal reports it (nullopt when it reports none, as a
  // serial line may). Plain: nullopt, since a pipe or a log has no screen.
  std::optional<ScreenSize> screenSize() const override;

  void flush();

 private:
  void append(std::string_view bytes);
  void endPartialLine();

  int fd_;
  bool smart_;
  bool utf8_;
  bool atLineStart_ = true;
  std::string pending_;
};

// The console for the program's standard output, smart and UTF-8 as the terminal and the locale
// allow.
std::unique_ptr<TerminalConsole> makeTerminalConsole(int fd);

}  // namespace grt
