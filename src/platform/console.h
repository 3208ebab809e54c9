#pragma once

#include <optional>
#include <string_view>

namespace grt {

// The columns and rows of the screen a console draws on.
struct ScreenSize {
  int columns = 0;
  int rows = 0;
  // The words the system's own users have for the window: "the console window" on Windows.
  std::string_view window = "the terminal";
};

// An 80-column text screen that scrolls. Texts are code page 437 bytes, one column each.
class Console {
 public:
  virtual ~Console() = default;

  virtual void clearScreen() = 0;                     // cursor to row 1, column 1
  virtual void moveCursor(int row, int column) = 0;   // both counted from 1
  virtual void write(std::string_view text) = 0;      // the cursor stays behind the text
  virtual void writeLine(std::string_view text) = 0;  // then column 1 of the next row
  virtual void beep() = 0;

  // The size of the screen as it is now; nullopt when the output is no screen (a pipe, a log, a
  // terminal without cursor control) or the size cannot be known.
  virtual std::optional<ScreenSize> screenSize() const = 0;

  // The title of the window the screen is in, which a long conversion keeps on its progress
  // without changing a cell of the screen. windowTitleDue is true when a new title would be shown
  // now: at most once a second, and never when the output is no terminal window (a pipe, a log).
  // The first showWindowTitle keeps the title that was there; restoreWindowTitle gives it back
  // (safe to call when nothing was shown). A console without a window shows none.
  virtual bool windowTitleDue() { return false; }
  virtual void showWindowTitle(std::string_view /*text*/) {}
  virtual void restoreWindowTitle() {}
};

}  // namespace grt
