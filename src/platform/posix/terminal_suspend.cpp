#include "platform/posix/terminal_suspend.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <cstddef>

#include "platform/posix/posix_signals.h"

namespace grt {

namespace {

constexpr std::size_t kStashSize = 256;

// Shared with the signal handlers, which may only touch plain data and make
// async-signal-safe calls.
volatile sig_atomic_t armed = 0;
int terminalFd = -1;
termios originalSettings{};
termios keyAtATimeSettings{};
char stash[kStashSize];
volatile sig_atomic_t stashLength = 0;
volatile sig_atomic_t resumed = 0;
struct sigaction previousStopAction {};
struct sigaction previousContinueAction {};

void onStop(int);

// A background program leaves the terminal's settings alone: changing them would stop it with
// SIGTTOU, and they belong to whoever is in the foreground.
bool inForeground() { return tcgetpgrp(terminalFd) == getpgrp(); }

void stashWaitingInput() {
  while (static_cast<std::size_t>(stashLength) < kStashSize) {
    pollfd input{terminalFd, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0 || (input.revents & POLLIN) == 0) return;
    const auto length = static_cast<std::size_t>(stashLength);
    const ssize_t count = read(terminalFd, stash + length, kStashSize - length);
    if (count <= 0) return;
    stashLength = static_cast<sig_atomic_t>(length + static_cast<std::size_t>(count));
  }
}

void backToKeyAtATime() {
  if (armed == 0 || !inForeground()) return;
  tcsetattr(terminalFd, TCSANOW, &keyAtATimeSettings);
  resumed = 1;
}

// File and terminal writes the handlers interrupt carry on; the keyboard's wait (pselect) is
// never restarted, so it wakes up to see the resume.
void installRestartingHandler(int signalNumber, void (*handler)(int), struct sigaction* previous) {
  installHandler(signalNumber, handler, SA_RESTART, previous);
}

void onStop(int) {
  const int savedErrno = errno;
  if (armed != 0 && inForeground()) {
    stashWaitingInput();
    tcsetattr(terminalFd, TCSANOW, &originalSettings);
  }
  // Stop by the default action, so that the shell sees the SIGTSTP it expects.
  const sigset_t stop = signalSet({SIGTSTP});
  signal(SIGTSTP, SIG_DFL);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Running again. Usually SIGCONT has done this already; but in an orphaned process group (the
  // program started as a session's leader, with no shell to resume it) the system ignores the
  // stop, and the program must go on as before.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  installRestartingHandler(SIGTSTP, onStop, nullptr);
  backToKeyAtATime();
  errno = savedErrno;
}

void onContinue(int) {
  const int savedErrno = errno;
  backToKeyAtATime();
  errno = savedErrno;
}

}  // namespace

void armSuspendHandling(int fd, const termios& original, const termios& keyAtATime) {
  if (armed != 0) return;  // one terminal at a time
  terminalFd = fd;
  originalSettings = original;
  keyAtATimeSettings = keyAtATime;
  stashLength = 0;
  resumed = 0;
  installRestartingHandler(SIGTSTP, onStop, &previousStopAction);
  installRestartingHandler(SIGCONT, onContinue, &previousContinueAction);
  armed = 1;
}

void disarmSuspendHandling() {
  if (armed == 0) return;
  armed = 0;
  sigaction(SIGTSTP, &previousStopAction, nullptr);
  sigaction(SIGCONT, &previousContinueAction, nullptr);
}

bool resumePending() { return resumed != 0; }

bool takeResume() {
  if (resumed == 0) return false;
  resumed = 0;
  return true;
}

void takeStashedInput(std::string& pending) {
  if (stashLength == 0) return;
  pending.append(stash, static_cast<std::size_t>(stashLength));
  stashLength = 0;
}

StopsDeferred::StopsDeferred() {
  const sigset_t stop = signalSet({SIGTSTP});
  sigprocmask(SIG_BLOCK, &stop, &previous_);
}

StopsDeferred::~StopsDeferred() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace grt
