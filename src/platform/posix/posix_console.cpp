/*
 * Writes a console's bytes to one file descriptor; makePosixConsole decides once, from
 * isSmartTerminal and the locale, whether it is smart and UTF-8. send and wallSecond are the
 * overrides BufferedConsole is given, and the destructor flushes so that buffered text still
 * reaches the descriptor when the console is dropped.
 */
#include "platform/posix/posix_console.h"

#include <errno.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/posix/posix_time.h"
#include "platform/posix/utf8_locale.h"

namespace grt {

bool isSmartTerminal(int fd) {
  if (isatty(fd) == 0) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

PosixConsole::PosixConsole(int fd, bool smart, bool utf8)
    : BufferedConsole(smart, utf8, smart ? "\r\n" : "\n"), fd_(fd) {}

PosixConsole::~PosixConsole() { flush(); }

std::optional<ScreenSize> PosixConsole::screenSize() const {
  if (!smart()) return std::nullopt;
  winsize size{};
  // A window that reports zero columns or rows counts as reporting no size at all.
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return std::nullopt;
  }
  return ScreenSize{size.ws_col, size.ws_row};
}

void PosixConsole::send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A short write moves done forward and the rest is written again; EINTR retries, while zero or
    // any other error stops the loop and drops what is left.
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the screen is gone; the run goes on without it
    }
  }
}

long long PosixConsole::wallSecond() const {
  return static_cast<long long>(currentTime(CLOCK_REALTIME).tv_sec);
}

std::unique_ptr<PosixConsole> makePosixConsole(int fd) {
  return std::make_unique<PosixConsole>(fd, isSmartTerminal(fd), localeIsUtf8());
}

}  // namespace grt
