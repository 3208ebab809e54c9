#pragma once

#include <string_view>

namespace grt {

// An 80-column text screen that scrolls. Texts are code page 437 bytes, one column each.
class Console {
 public:
  virtual ~Console() = default;

  virtual void clearScreen() = 0;                     // cursor to row 1, column 1
  virtual void moveCursor(int row, int column) = 0;   // both counted from 1
  virtual void write(std::string_view text) = 0;      // the cursor stays behind the text
  virtual void writeLine(std::string_view text) = 0;  // then column 1 of the next row
  virtual void beep() = 0;
};

}  // namespace grt
