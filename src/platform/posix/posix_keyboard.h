#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_parts.h"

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

class TerminalMode;

// The keyboard as a file descriptor (standard input, for the program). On a terminal it switches
// the terminal to key-at-a-time mode for as long as it lives and reads escape sequences as one
// key: while it lives, the terminal hands over each key as it is typed, without echoing it.
// Nothing is flushed on the way in: a key typed before the switch is still waiting to be read
// afterwards. Ctrl-C still raises SIGINT, Ctrl-\ SIGQUIT. Ctrl-Z gives the terminal its settings
// back before the program stops, and fg puts this mode back (see terminal_suspend.h). Anything else
// (a pipe, a file) is read as is, each byte one key, until its end.
class PosixKeyboard : public SystemKeyboard {
 public:
  explicit PosixKeyboard(int fd);
  PosixKeyboard(const PosixKeyboard&) = delete;
  PosixKeyboard& operator=(const PosixKeyboard&) = delete;
  ~PosixKeyboard() override;

  // Throws Interrupted when SIGINT, SIGQUIT, SIGTERM or SIGHUP arrives before a key does; "" after
  // a resume in the foreground (Ctrl-Z, then fg), before any key, even one typed before the stop.
  std::optional<std::string> waitKey() override;

  // Later calls do nothing.
  void restore() override;

 private:
  // The next complete key off the front of pending_, or "" when none is complete yet.
  std::string takeKey(bool moreMayFollow);
  // Waits up to timeoutMilliseconds (-1: no limit) for input, and reads what there is.
  // Returns false when nothing arrived in time.
  bool readMore(int timeoutMilliseconds);
  // The next key from what has been read, waiting briefly when an escape sequence is incomplete.
  std::string keyFromPending();

  int fd_;
  std::unique_ptr<TerminalMode> mode_;  // the terminal's settings, kept to be given back
  std::string pending_;                 // bytes read but not yet handed out as keys
  bool ended_ = false;
};

}  // namespace grt
