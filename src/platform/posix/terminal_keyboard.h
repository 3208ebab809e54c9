#pragma once

#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace grt {

// How long the rest of an escape sequence may take to follow its ESC before the ESC counts as a
// key of its own. Terminals send a whole sequence in one write, so a short wait is plenty.
inline constexpr int kEscapeSequenceWaitMilliseconds = 40;

// The number of bytes at the front of `bytes` that make up the next key read from a terminal.
// 0 when `bytes` is empty, or when they may be the start of a longer escape sequence and
// `moreMayFollow` says the rest could still arrive.
std::size_t nextKeyLength(std::string_view bytes, bool moreMayFollow);

// The key text for the bytes of one key: a character key is its own byte, and a key that sends an
// escape sequence (cursor, function and Alt keys) is a NUL followed by the sequence's last byte.
std::string keyText(std::string_view keyBytes);

// While it lives, a terminal hands over each key as it is typed, without echoing it. Nothing is
// flushed on the way in: a key typed before the switch is still waiting to be read afterwards.
// Ctrl-C still raises SIGINT. Ctrl-Z gives the terminal its settings back before the program
// stops, and fg puts this mode back (see terminal_suspend.h). Does nothing when the file
// descriptor is not a terminal.
class TerminalMode {
 public:
  explicit TerminalMode(int fd = STDIN_FILENO);
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  ~TerminalMode();

  // Gives the terminal back its settings and discards any input not yet read, so that no stray
  // key reaches the shell. Safe to call more than once; later calls do nothing.
  void restore();
  bool isTerminal() const { return isTerminal_; }

 private:
  int fd_;
  bool isTerminal_ = false;
  bool changed_ = false;
  termios original_{};
};

// The keyboard as a file descriptor, standard input by default. On a terminal it switches the
// terminal to key-at-a-time mode for as long as it lives and reads escape sequences as one key.
// Anything else (a pipe, a file) is read as is, each byte one key, until its end.
class TerminalKeyboard : public Keyboard {
 public:
  explicit TerminalKeyboard(int fd = STDIN_FILENO);

  // Throws Interrupted when SIGINT, SIGTERM or SIGHUP arrives before a key does; "" after a resume
  // in the foreground (Ctrl-Z, then fg) that no key came before.
  std::optional<std::string> waitKey() override;

  // Puts the terminal back as it was; see TerminalMode::restore.
  void restore() { mode_.restore(); }

 private:
  // The next complete key off the front of pending_, or "" when none is complete yet.
  std::string takeKey(bool moreMayFollow);
  // Waits up to timeoutMilliseconds (-1: no limit) for input, and reads what there is.
  // Returns false when nothing arrived in time.
  bool readMore(int timeoutMilliseconds);
  // The next key from what has been read, waiting briefly when an escape sequence is incomplete.
  std::string keyFromPending();

  int fd_;
  TerminalMode mode_;
  std::string pending_;  // bytes read but not yet handed out as keys
  bool ended_ = false;
};

}  // namespace grt
