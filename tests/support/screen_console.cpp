/*
 * Keeps the screen as a vector of row strings that put fills one byte at a time at the cursor,
 * while each Console call also appends its entry to the log.
 */
#include "support/screen_console.h"

#include <algorithm>

namespace grt::test {

void ScreenConsole::clearScreen() {
  rows_.clear();
  cursorRow_ = 1;
  cursorColumn_ = 1;
  events_.push_back("<clear>");
}

void ScreenConsole::moveCursor(int row, int column) {
  // Rows are clamped only from below, since rows grow on demand. Columns are held to 1..80. The
  // log keeps the numbers as asked, not as clamped.
  cursorRow_ = std::max(row, 1);
  cursorColumn_ = std::clamp(column, 1, kWidth);
  events_.push_back("<move " + std::to_string(row) + "," + std::to_string(column) + ">");
}

void ScreenConsole::write(std::string_view text) {
  for (char byte : text) put(byte);
  events_.emplace_back(text);
}

void ScreenConsole::writeLine(std::string_view text) {
  for (char byte : text) put(byte);
  ++cursorRow_;
  cursorColumn_ = 1;
  events_.push_back(std::string(text) + "\n");
}

void ScreenConsole::beep() {
  ++beeps_;
  events_.push_back("<beep>");
}

void ScreenConsole::put(char byte) {
  // The wrap happens on the next byte, not after the 80th. So after 80 bytes the cursor sits at
  // column 81, and a writeLine then moves down just one row.
  if (cursorColumn_ > kWidth) {
    ++cursorRow_;
    cursorColumn_ = 1;
  }
  if (static_cast<int>(rows_.size()) < cursorRow_) rows_.resize(cursorRow_);
  std::string& line = rows_[cursorRow_ - 1];
  if (static_cast<int>(line.size()) < cursorColumn_) line.resize(cursorColumn_, ' ');
  line[cursorColumn_ - 1] = byte;
  ++cursorColumn_;
}

std::string ScreenConsole::row(int r) const {
  if (r < 1 || r > static_cast<int>(rows_.size())) return "";
  return rows_[r - 1];
}

std::string ScreenConsole::trimmedRow(int r) const {
  std::string line = row(r);
  // For an empty or all-blank row, find_last_not_of gives npos, and npos + 1 wraps to 0, so
  // everything is erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

int ScreenConsole::rowCount() const { return static_cast<int>(rows_.size()); }

std::string ScreenConsole::dump() const {
  std::string out;
  for (int r = 1; r <= static_cast<int>(rows_.size()); ++r) out += trimmedRow(r) + "\n";
  return out;
}

}  // namespace grt::test
