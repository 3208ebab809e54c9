#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"

namespace grt {

// What the console does alike on every system. Every text byte goes out translated from code page
// 437 (as UTF-8 or as the ASCII fallback), so no byte of a caller's text can act as a control
// character. A smart console is a screen with a cursor; a plain one (a pipe, a log file) gets lines
// only: no cursor movement and no beep.
//
// Output is kept in a buffer that goes out at every line end, every beep and before the buffer
// grows large, so everything shown before the program waits (for a key, for the clock) has
// reached the screen. Each system's console says how the bytes get there, and how a smart console
// clears the screen and places the cursor where escape sequences are not the way.
class BufferedConsole : public Console {
 public:
  BufferedConsole(const BufferedConsole&) = delete;
  BufferedConsole& operator=(const BufferedConsole&) = delete;

  // Smart: home the cursor and erase the screen. Plain: only end a partly written line, so the
  // next screen starts on a line of its own.
  void clearScreen() final;
  // Smart: the cursor to the row and column. Plain: a pipe has no cursor; moving to column 1 ends
  // a partly written line, anything else writes nothing.
  void moveCursor(int row, int column) final;
  void write(std::string_view text) final;
  void writeLine(std::string_view text) final;
  // BEL on a smart console; nothing elsewhere (a BEL byte in a log is noise).
  void beep() final;

  // Smart only; see Console. The title is plain ASCII: any other byte shows as '?'.
  bool windowTitleDue() final;
  void showWindowTitle(std::string_view text) final;
  void restoreWindowTitle() final;

  // Sends what is pending to the screen.
  void flush();
  // Everything written has reached the screen, and the console is as it was before the program
  // started. Safe to call more than once. Here only a flush; a console that changed a mode gives
  // it back too, and the window's title is given back.
  virtual void restore() {
    restoreWindowTitle();
    flush();
  }

 protected:
  // lineEnd ends every line the console writes; utf8 chooses between UTF-8 and the ASCII fallback.
  // A subclass flushes in its own destructor, while it can still send.
  BufferedConsole(bool smart, bool utf8, std::string_view lineEnd);

  bool smart() const { return smart_; }
  // Adds bytes of the console's own (an escape sequence) to what is pending.
  void append(std::string_view bytes);

  // Puts the bytes on the screen. A failed write drops them: losing the screen must not stop a
  // conversion.
  virtual void send(std::string_view bytes) = 0;
  // A smart console's screen changes; by default the escape sequences ESC [ H ESC [ 2 J and
  // ESC [ row ; column H, pending with the text.
  virtual void eraseScreen();
  virtual void placeCursor(int row, int column);
  // A smart console's window title: by default xterm's title stack (CSI 22 ; 0 t keeps the title
  // that was there, CSI 23 ; 0 t gives it back), which xterm, tmux, VTE terminals and PuTTY
  // honour, and OSC 2 to set it, pending with the text.
  virtual void keepWindowTitle();
  virtual void setWindowTitle(const std::string& text);
  virtual void giveWindowTitleBack();
  // The wall clock's second now, for a title at most once a second: the cards of a default run
  // wait for its turns, so each falls in a second of its own.
  virtual long long wallSecond() const = 0;

 private:
  void endPartialLine();

  bool smart_;
  bool utf8_;
  std::string lineEnd_;
  bool atLineStart_ = true;
  std::string pending_;
  bool titleShown_ = false;
  long long titleSecond_ = 0;  // the second of the clock in which it was last set
};

}  // namespace grt
