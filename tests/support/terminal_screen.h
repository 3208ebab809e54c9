#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace grt::test {

// What an 80x25 terminal shows after a program's output, rebuilt from the byte stream. It knows
// just what the program may send: ESC[H, ESC[2J, ESC[row;colH, CR, LF, BEL and UTF-8 text, each
// glyph one column; and, for the window's title, which no cell shows, xterm's title stack
// (ESC[22;0t keeps the title, ESC[23;0t gives it back) and OSC 2 (ESC]2;text BEL) to set it.
// Anything else (another escape sequence, a stray control byte, malformed UTF-8)
// is recorded in unexpected(), so a test can insist that nothing reached the terminal that could
// move the cursor or change the screen behind the program's back.
//
// Like xterm it wraps lazily (a glyph in column 80 leaves the cursor there until the next glyph)
// and scrolls when a line feed leaves the bottom row.
class TerminalScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  explicit TerminalScreen(std::string_view bytes = {});

  void feed(std::string_view bytes);

  // Row r (from 1), blanks at the end removed; UTF-8.
  std::string row(int r) const;
  // Columns first to last (from 1) of row r, blanks kept.
  std::string cells(int r, int first, int last) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  int beeps() const { return beeps_; }
  const std::vector<std::string>& unexpected() const { return unexpected_; }
  // What was done to the window's title, in order: "keep", "set TEXT", "give back".
  const std::vector<std::string>& titleEvents() const { return titleEvents_; }

  // Every row, numbered, for failure messages.
  std::string dump() const;

 private:
  void put(std::string glyph);
  void lineFeed();
  void escape(std::string_view sequence);

  std::vector<std::vector<std::string>> cells_;  // one glyph per cell
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool wrapPending_ = false;
  int beeps_ = 0;
  std::vector<std::string> unexpected_;
  std::vector<std::string> titleEvents_;
  std::string partial_;  // an escape sequence or UTF-8 glyph cut off at the end of a feed
};

}  // namespace grt::test
