#pragma once

#include <optional>
#include <string>

namespace grt {

// Keys come off a queue in the order typed. A key's text is one character for a character key
// and two for a key without one (cursor and function keys).
class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // The prompt waits for its key rather than asking again and again whether one has come, which
  // would keep the processor busy for as long as the operator reads the notice.
  // Blocks until a key arrives; nullopt once the input has ended and no key can come. Returns ""
  // when the program was suspended (Ctrl-Z) and has been resumed since the last wait: the screen
  // may have been written over meanwhile, and the caller redraws it before it waits again.
  virtual std::optional<std::string> waitKey() = 0;
};

}  // namespace grt
