#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/buffered_console.h"

namespace grt {

// Ninja's rule: escape sequences only for a terminal that understands them, that is a tty whose
// TERM is set and is not "dumb". Pipes and log files get plain lines.
bool isSmartTerminal(int fd);

// The console on a file descriptor; smart on a terminal, plain on a pipe or a log file. The only
// escape sequences and BEL bytes are the console's own, and only when smart.
class PosixConsole : public BufferedConsole {
 public:
  // The line end is CR LF on a smart terminal, since the keyboard's raw mode may have switched
  // off the terminal's own newline translation; a plain "\n" elsewhere.
  PosixConsole(int fd, bool smart, bool utf8);
  ~PosixConsole() override;

  // Smart: the window's size as the terminal reports it (nullopt when it reports none, as a
  // serial line may). Plain: nullopt, since a pipe or a log has no screen.
  std::optional<ScreenSize> screenSize() const override;

 private:
  void send(std::string_view bytes) override;
  long long wallSecond() const override;

  int fd_;
};

// The console for the program's standard output, smart and UTF-8 as the terminal and the locale
// allow.
std::unique_ptr<PosixConsole> makePosixConsole(int fd);

}  // namespace grt
