#include "platform/buffered_console.h"

#include "platform/cp437.h"

namespace grt {

namespace {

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

void BufferedConsole::endPartialLine() {
  if (atLineStart_) return;
  append(lineEnd_);
  atLineStart_ = true;
}

}  // namespace grt
