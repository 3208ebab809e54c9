// The POSIX machine's parts for SystemPlatform and the programs.

#include "platform/system_parts.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/posix/utf8_locale.h"
#include "platform/system_platform.h"

namespace grt {

void openMissingStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open gives the lowest free number, which is this one.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    const int reason = errno;
    if (opened == fd) continue;
    // The lower numbers are all open by now, so only a failed open ends here.
    const std::string message = "cannot open '/dev/null' for the missing standard stream " +
                                std::to_string(fd) + ": " + std::strerror(reason) + "\n";
    if (fcntl(STDERR_FILENO, F_GETFD) != -1) {
      [[maybe_unused]] auto ignored = write(STDERR_FILENO, message.data(), message.size());
    }
    _exit(1);
  }
}

std::vector<std::string> programArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::vector<std::string> namesMatching(const std::string& argument) { return {argument}; }

std::string fullDocumentation(const std::string& program) { return "man " + program; }

// A terminal program ends in the terminal it was started from, which stays open.
void waitForKeyIfAloneInConsole() {}

std::optional<int> standardStreamColumns(StandardStream stream) {
  const int fd = stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  winsize size{};
  if (!isatty(fd) || ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

bool writeStandardText(StandardStream stream, std::string_view text) {
  std::FILE* file = stream == StandardStream::kOutput ? stdout : stderr;
  if (file == stderr) std::fflush(stdout);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return (file == stdout || std::fflush(file) == 0) && written;
}

std::unique_ptr<FileSystem> makeSystemFileSystem() { return std::make_unique<PosixFileSystem>(); }

bool standardOutputTakesUtf8() { return localeIsUtf8(); }

std::unique_ptr<BufferedConsole> makeStandardConsole() { return makePosixConsole(STDOUT_FILENO); }

std::unique_ptr<SystemKeyboard> makeStandardKeyboard() {
  return std::make_unique<PosixKeyboard>(STDIN_FILENO);
}

std::unique_ptr<Clock> makeSystemClock() { return std::make_unique<PosixClock>(); }

}  // namespace grt
