/*
 * Collects every byte for the screen in one pending string that send() receives in pieces. Caller
 * text passes through translateCp437, while the console's own escape sequences go straight to
 * append. A flag records whether output stands at a line's start, so a plain console ends a partly
 * written line only when one is open and never writes an empty line. The window title is kept on
 * the terminal's stack once, reset at most once per wall-clock second, and given back only if it
 * was shown.
 */
#include "platform/buffered_console.h"

#include "platform/cp437.h"

namespace grt {

namespace {

// Pending bytes go out once they reach this size; a single append larger than it goes out whole.
constexpr std::size_t kFlushThreshold = 4096;

}  // namespace

BufferedConsole::BufferedConsole(bool smart, bool utf8, std::string_view lineEnd)
    : smart_(smart), utf8_(utf8), lineEnd_(lineEnd) {}

void BufferedConsole::clearScreen() {
  if (!smart_) {
    endPartialLine();
    return;
  }
  atLineStart_ = true;
  eraseScreen();
}

void BufferedConsole::moveCursor(int row, int column) {
  if (!smart_) {
    if (column == 1) endPartialLine();
    return;
  }
  atLineStart_ = column == 1;
  placeCursor(row, column);
}

void BufferedConsole::write(std::string_view text) {
  if (text.empty()) return;
  append(translateCp437(text, utf8_));
  atLineStart_ = false;
}

void BufferedConsole::writeLine(std::string_view text) {
  write(text);
  append(lineEnd_);
  atLineStart_ = true;
  flush();
}

void BufferedConsole::beep() {
  if (!smart_) return;
  append("\a");
  flush();
}

bool BufferedConsole::windowTitleDue() {
  return smart_ && (!titleShown_ || wallSecond() != titleSecond_);
}

void BufferedConsole::showWindowTitle(std::string_view text) {
  if (!smart_) return;
  if (!titleShown_) keepWindowTitle();
  titleShown_ = true;
  titleSecond_ = wallSecond();
  std::string plain(text);
  for (char& c : plain) {
    if (c < 0x20 || c > 0x7E) c = '?';  // a char is signed here, so bytes above 0x7F too
  }
  setWindowTitle(plain);
  flush();
}

void BufferedConsole::restoreWindowTitle() {
  // A title never shown leaves the terminal's stack untouched, so a second restore writes nothing.
  if (!titleShown_) return;
  titleShown_ = false;
  giveWindowTitleBack();
  flush();
}

void BufferedConsole::flush() {
  if (pending_.empty()) return;
  send(pending_);
  pending_.clear();
}

void BufferedConsole::append(std::string_view bytes) {
  pending_ += bytes;
  if (pending_.size() >= kFlushThreshold) flush();
}

void BufferedConsole::eraseScreen() { append("\x1b[H\x1b[2J"); }

void BufferedConsole::placeCursor(int row, int column) {
  append("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void BufferedConsole::keepWindowTitle() { append("\x1b[22;0t"); }

void BufferedConsole::setWindowTitle(const std::string& text) { append("\x1b]2;" + text + "\a"); }

void BufferedConsole::giveWindowTitleBack() { append("\x1b[23;0t"); }

void BufferedConsole::endPartialLine() {
  if (atLineStart_) return;
  append(lineEnd_);
  atLineStart_ = true;
}

}  // namespace grt
