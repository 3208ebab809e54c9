#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"

namespace grt::test {

// An 80-column screen in memory, for checking where every byte of a screen lands. One byte is one
// column. Rows grow as the output goes down, so nothing scrolls away. A byte written past column
// 80 wraps to column 1 of the next row; like a terminal, a line of exactly 80 columns followed by a
// line end takes one row, not two.
//
// Besides the screen it keeps a log of the calls in order: a write as its text, a writeLine as its
// text and "\n", and "<clear>", "<move R,C>" and "<beep>", so that tests can tell what came first.
class ScreenConsole : public Console {
 public:
  static constexpr int kWidth = 80;

  void clearScreen() override;
  void moveCursor(int row, int column) override;
  void write(std::string_view text) override;
  void writeLine(std::string_view text) override;
  void beep() override;
  // Unknown unless a test sets it: the screens then draw as on a log.
  std::optional<ScreenSize> screenSize() const override { return size_; }
  void setScreenSize(std::optional<ScreenSize> size) { size_ = size; }

  // Row r (from 1) as written: cells never written before the last written one are blanks;
  // a row never written is "".
  std::string row(int r) const;
  // The same without trailing blanks.
  std::string trimmedRow(int r) const;
  // The number of the last row that anything was written to.
  int rowCount() const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }

  // The whole screen, rows trimmed and joined by "\n", for failure messages.
  std::string dump() const;

  int beepCount() const { return beeps_; }
  const std::vector<std::string>& events() const { return events_; }

 private:
  void put(char byte);

  std::optional<ScreenSize> size_;
  std::vector<std::string> rows_;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  int beeps_ = 0;
  std::vector<std::string> events_;
};

}  // namespace grt::test
