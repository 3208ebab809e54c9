#pragma once

#include <windows.h>

#include <deque>
#include <optional>
#include <string>

#include "platform/system_parts.h"

namespace grt {

// The key text of one console key event: the character in UTF-8 for a character key, NUL and the
// key's scan code for a key without one (cursor and function keys, as DOS programs read them),
// and nothing for a key that is only a modifier (Shift, Ctrl, Alt, the lock keys) or a release.
std::optional<std::string> consoleKeyText(const KEY_EVENT_RECORD& key);

// The keyboard on standard input. A console is switched to a key at a time without echo for as
// long as this lives; its input buffer is not flushed on the way in, so a key typed early still
// answers. Ctrl-C stays with the console control handler. Redirected input (a pipe, a file, NUL)
// is read as is, each byte one key, until its end.
class WindowsKeyboard : public SystemKeyboard {
 public:
  explicit WindowsKeyboard(HANDLE input);
  WindowsKeyboard(const WindowsKeyboard&) = delete;
  WindowsKeyboard& operator=(const WindowsKeyboard&) = delete;
  ~WindowsKeyboard() override;

  // Throws Interrupted for Ctrl-C, Ctrl-Break or a closed window before a key comes.
  std::optional<std::string> waitKey() override;

  void restore() override;
  bool isConsole() const { return isConsole_; }

 private:
  // Takes in what input there is without waiting; false when there was none.
  bool readAvailable();
  void readConsoleEvents();
  void readBytes(DWORD count);
  // Waits until input may be there, or throws Interrupted.
  void waitForInput();

  HANDLE input_;
  bool isConsole_ = false;
  bool isPipe_ = false;
  bool changed_ = false;
  bool ended_ = false;
  DWORD originalMode_ = 0;
  wchar_t highSurrogate_ = 0;
  std::deque<std::string> keys_;
};

}  // namespace grt
