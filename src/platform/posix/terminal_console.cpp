/*
 * Writes the program's screen to a file descriptor through a byte buffer, with cursor escapes only
 * on a smart terminal. Each call appends to pending_ through append(), which flushes once 4096
 * bytes have gathered. atLineStart_ records whether output stands at column 1, so that plain
 * output can end a partly written line before a new screen or a move to column 1.
 */
#include "platform/posix/terminal_console.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/posix/utf8_locale.h"

namespace grt {

namespace {

constexpr std::size_t kFlushThreshold = 4096;

}  // namespace

bool isSmartTerminal(int fd) {
  if (isatty(fd) == 0) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

TerminalConsole::TerminalConsole(int fd, bool smart, bool utf8)
    : fd_(fd), smart_(smart), utf8_(utf8) {}

TerminalConsole::~TerminalConsole() { flush(); }

void TerminalConsole::clearScreen() {
  if (smart_) {
    append("\x1b[H\x1b[2J");
    atLineStart_ = true;
  } else {
    endPartialLine();
  }
}

void TerminalConsole::moveCursor(int row, int column) {
  if (smart_) {
    append("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
    atLineStart_ = column == 1;
  } else if (column == 1) {
    endPartialLine();
  }
}

void TerminalConsole::write(std::string_view text) {
  // An empty write leaves atLineStart_ as it was, so it never causes an extra line end later.
  if (text.empty()) return;
  append(translateCp437(text, utf8_));
  atLineStart_ = false;
}

void TerminalConsole::writeLine(std::string_view text) {
  write(text);
  append(smart_ ? "\r\n" : "\n");
  atLineStart_ = true;
  flush();
}

void TerminalConsole::beep() {
  if (!smart_) return;
  append("\a");
  flush();
}

std::optional<ScreenSize> TerminalConsole::screenSize() const {
  if (!smart_) return std::nullopt;
  winsize size{};
  // A terminal that answers with zero rows or columns is treated as reporting no size.
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return ScreenSize{size.ws_col, size.ws_row};
}

void TerminalConsole::flush() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the screen is gone; the run goes on without it
    }
  }
  // Cleared even after a failed write, so the buffer does not keep growing once the screen is
  // gone.
  pending_.clear();
}

void TerminalConsole::append(std::string_view bytes) {
  pending_ += bytes;
  if (pending_.size() >= kFlushThreshold) flush();
}

void TerminalConsole::endPartialLine() {
  if (atLineStart_) return;
  append(smart_ ? "\r\n" : "\n");
  atLineStart_ = true;
}

std::unique_ptr<TerminalConsole> makeTerminalConsole(int fd) {
  return std::make_unique<TerminalConsole>(fd, isSmartTerminal(fd), localeIsUtf8());
}

}  // namespace grt
