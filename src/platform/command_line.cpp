#include "platform/command_line.h"

namespace grt {

std::string commandTail(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  // Only leading blanks go. Trailing ones stay: on this file system a name may end in a blank,
  // and one that reaches us was quoted on purpose; the error for a missing file shows it inside
  // the quotes, so a stray blank is easy to spot there.
  tail.erase(0, tail.find_first_not_of(' '));
  return tail;
}

}  // namespace grt
