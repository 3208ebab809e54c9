#include "platform/posix/posix_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/select.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>

#include "platform/errors.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/posix_time.h"
#include "platform/posix/terminal_suspend.h"
#include "platform/signals.h"

namespace grt {

namespace {

constexpr char kEscape = '\x1b';
// Longer than any key's sequence; a run this long without its final byte is cut off there.
constexpr std::size_t kLongestSequence = 16;

std::string describeFd(int fd) {
  char name[256];
  if (ttyname_r(fd, name, sizeof name) == 0) return name;
  if (fd == STDIN_FILENO) return "standard input";
  return "file descriptor " + std::to_string(fd);
}

long long millisecondsUntil(const timespec& deadline) {
  timespec now = currentTime(CLOCK_MONOTONIC);
  return (deadline.tv_sec - now.tv_sec) * 1000LL + (deadline.tv_nsec - now.tv_nsec) / 1000000;
}

// Blocks SIGINT, SIGQUIT, SIGTERM, SIGHUP and SIGCONT while it lives, so that a wait can check for
// a pending interrupt or resume and then start without a window in which the signal could slip by
// unnoticed.
class InterruptsBlocked {
 public:
  InterruptsBlocked() {
    sigset_t interrupts = signalSet({SIGCONT});
    for (int signalNumber : kInterruptSignals) sigaddset(&interrupts, signalNumber);
    sigprocmask(SIG_BLOCK, &interrupts, &previous_);
  }
  InterruptsBlocked(const InterruptsBlocked&) = delete;
  InterruptsBlocked& operator=(const InterruptsBlocked&) = delete;
  ~InterruptsBlocked() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

  const sigset_t& previous() const { return previous_; }

 private:
  sigset_t previous_;
};

// Whether a read of fd would return at once.
bool inputReady(int fd) {
  pollfd input{fd, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

enum class Wait { kInput, kTimedOut, kResumed };

// Waits until fd has input or the time is up (-1: no limit); a wait without a limit also ends when
// the program has been resumed after a stop. Throws Interrupted for a termination signal that
// arrives before or during the wait.
Wait waitForInput(int fd, int timeoutMilliseconds) {
  if (fd >= FD_SETSIZE) throw OsError("wait for input from", describeFd(fd), EBADF);
  timespec deadline = currentTime(CLOCK_MONOTONIC);
  deadline.tv_sec += timeoutMilliseconds / 1000;
  deadline.tv_nsec += (timeoutMilliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  for (;;) {
    timespec timeout{};
    if (timeoutMilliseconds >= 0) {
      long long left = std::max(0LL, millisecondsUntil(deadline));
      timeout.tv_sec = static_cast<time_t>(left / 1000);
      timeout.tv_nsec = static_cast<long>(left % 1000) * 1000000L;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    int result;
    int error;
    {
      InterruptsBlocked blocked;
      throwIfInterrupted();
      if (timeoutMilliseconds < 0 && resumePending()) return Wait::kResumed;
      result = pselect(fd + 1, &readable, nullptr, nullptr,
                       timeoutMilliseconds >= 0 ? &timeout : nullptr, &blocked.previous());
      error = errno;
    }
    if (result > 0) return Wait::kInput;
    if (result == 0) return Wait::kTimedOut;
    if (error != EINTR) throw OsError("wait for input from", describeFd(fd), error);
    throwIfInterrupted();
  }
}

}  // namespace

// While it lives, the terminal is in key-at-a-time mode. Does nothing when the file descriptor is
// not a terminal.
class TerminalMode {
 public:
  explicit TerminalMode(int fd);
  TerminalMode(const TerminalMode&) = delete;
  TerminalMode& operator=(const TerminalMode&) = delete;
  ~TerminalMode();

  // See PosixKeyboard::restore.
  void restore();
  bool isTerminal() const { return isTerminal_; }

 private:
  int fd_;
  bool isTerminal_ = false;
  bool changed_ = false;
  termios original_{};
};

std::size_t nextKeyLength(std::string_view bytes, bool moreMayFollow) {
  if (bytes.empty()) return 0;
  if (bytes[0] != kEscape) return 1;
  if (bytes.size() == 1) return moreMayFollow ? 0 : 1;
  char introducer = bytes[1];
  if (introducer == kEscape) return 1;  // the first of two escapes is a key of its own
  if (introducer != '[' && introducer != 'O') return 2;  // Alt held with a character key
  std::size_t start = 2;
  // The Linux console sends its first five function keys as ESC [ [ A to ESC [ [ E.
  if (introducer == '[' && bytes.size() > 2 && bytes[2] == '[') start = 3;
  std::size_t i = start;
  for (; i < bytes.size() && i < kLongestSequence; ++i) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x40 && byte <= 0x7e) return i + 1;  // the final byte
    if (byte < 0x20 || byte > 0x3f) return i;        // not part of a sequence: a key ends here
  }
  if (i == kLongestSequence) return kLongestSequence;
  return moreMayFollow ? 0 : bytes.size();
}

std::string keyText(std::string_view keyBytes) {
  if (keyBytes.size() <= 1) return std::string(keyBytes);
  return std::string{'\0', keyBytes.back()};
}

TerminalMode::TerminalMode(int fd) : fd_(fd) {
  if (!isatty(fd)) return;
  if (tcgetattr(fd, &original_) != 0) throw OsError("read the settings of", describeFd(fd), errno);
  isTerminal_ = true;
  termios keyAtATime = original_;
  // No line editing and no echo; ISIG stays, so Ctrl-C and Ctrl-\ still interrupt. Without IEXTEN
  // and IXON, Ctrl-V, Ctrl-S and Ctrl-Q are keys like any other rather than terminal controls.
  keyAtATime.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  keyAtATime.c_iflag &= ~IXON;
  // NOFLSH: Ctrl-Z must not throw away a key typed before it; the stop keeps it for the prompt.
  keyAtATime.c_lflag |= NOFLSH;
  keyAtATime.c_cc[VMIN] = 1;
  keyAtATime.c_cc[VTIME] = 0;
  // A Ctrl-Z between the switch and the arming of its handler would stop the program with the
  // terminal in key-at-a-time mode: it waits until both are done.
  StopsDeferred stopsDeferred;
  // TCSANOW, not TCSAFLUSH: a key typed before the prompt appears must still answer it.
  if (tcsetattr(fd, TCSANOW, &keyAtATime) != 0) {
    throw OsError("set the mode of", describeFd(fd), errno);
  }
  changed_ = true;
  armSuspendHandling(fd, original_, keyAtATime);
}

TerminalMode::~TerminalMode() { restore(); }

void TerminalMode::restore() {
  if (!changed_) return;
  changed_ = false;
  // Likewise on the way out: a Ctrl-Z waits until the terminal has its settings back.
  StopsDeferred stopsDeferred;
  disarmSuspendHandling();
  // Settings first, then the flush, so that no key can slip in between and be left over for the
  // shell. TCSAFLUSH would do both but waits for the output to drain, which could be forever.
  tcsetattr(fd_, TCSANOW, &original_);
  tcflush(fd_, TCIFLUSH);
}

PosixKeyboard::PosixKeyboard(int fd) : fd_(fd), mode_(std::make_unique<TerminalMode>(fd)) {}

PosixKeyboard::~PosixKeyboard() = default;

void PosixKeyboard::restore() { mode_->restore(); }

std::optional<std::string> PosixKeyboard::waitKey() {
  for (;;) {
    // A resume is reported before any key, also one typed before the stop: the caller draws its
    // screen again first, and the key answers what the operator sees.
    if (takeResume()) return "";
    std::string key = keyFromPending();
    if (!key.empty()) return key;
    if (ended_) return std::nullopt;
    readMore(-1);
  }
}

std::string PosixKeyboard::keyFromPending() {
  {
    StopsDeferred deferred;
    takeStashedInput(pending_);
  }
  for (;;) {
    std::string key = takeKey(mode_->isTerminal() && !ended_);
    if (!key.empty() || pending_.empty()) return key;
    // The start of an escape sequence: its rest follows at once, or the ESC was pressed alone.
    if (!readMore(kEscapeSequenceWaitMilliseconds)) return takeKey(false);
  }
}

std::string PosixKeyboard::takeKey(bool moreMayFollow) {
  std::size_t length = mode_->isTerminal() ? nextKeyLength(pending_, moreMayFollow)
                                           : std::min<std::size_t>(1, pending_.size());
  std::string key = keyText(std::string_view(pending_).substr(0, length));
  pending_.erase(0, length);
  return key;
}

bool PosixKeyboard::readMore(int timeoutMilliseconds) {
  if (waitForInput(fd_, timeoutMilliseconds) != Wait::kInput) return false;
  char buffer[256];
  for (;;) {
    ssize_t count;
    int error;
    {
      // Keys the stop handler kept were typed before these bytes.
      StopsDeferred deferred;
      const std::size_t before = pending_.size();
      takeStashedInput(pending_);
      // The stop may have taken the very bytes that woke the wait: a read now could block until
      // the next key, with the kept one unanswered.
      if (pending_.size() != before) return true;
      if (!inputReady(fd_)) return false;
      count = read(fd_, buffer, sizeof buffer);
      error = errno;
      if (count > 0) pending_.append(buffer, static_cast<std::size_t>(count));
    }
    if (count > 0) return true;
    // A terminal that has been hung up reads as EIO: its input has ended as surely as a pipe's.
    if (count == 0 || error == EIO) {
      ended_ = true;
      return true;
    }
    if (error == EAGAIN || error == EWOULDBLOCK) return false;
    if (error != EINTR) throw OsError("read from", describeFd(fd_), error);
    throwIfInterrupted();
  }
}

}  // namespace grt
