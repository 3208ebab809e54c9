// The POSIX side of the interrupt handling (platform/signals.h), and the signal calls that the
// keyboard's waits and the terminal's suspend handling make too (posix_signals.h).

#include "platform/posix/posix_signals.h"

#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/signals.h"

namespace grt {

sigset_t signalSet(std::initializer_list<int> signalNumbers) {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : signalNumbers) sigaddset(&set, signalNumber);
  return set;
}

void installHandler(int signalNumber, void (*handler)(int), int flags, struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, previous);
}

static_assert(SIGHUP == kHangupSignal && SIGINT == kInterruptSignal && SIGQUIT == kQuitSignal &&
                  SIGTERM == kTerminateSignal,
              "messages and exit statuses name the signals by these numbers");

namespace {

volatile sig_atomic_t receivedSignal = 0;

void recordSignal(int signalNumber) {
  if (receivedSignal == 0) receivedSignal = signalNumber;
}

}  // namespace

void installInterruptHandlers() {
  // No SA_RESTART: a blocking wait must return and look at the signal.
  for (int signalNumber : kInterruptSignals) installHandler(signalNumber, recordSignal, 0);
  // A closed pipe on standard output must not kill the run in the middle of a conversion.
  signal(SIGPIPE, SIG_IGN);
}

int pendingInterrupt() { return receivedSignal; }

void throwIfInterrupted() {
  if (receivedSignal != 0) throw Interrupted(receivedSignal);
}

std::optional<std::string> stoppedInSystemWords(int /*signalNumber*/) { return std::nullopt; }

void dieBySignal(int signalNumber) {
  if (signalNumber == SIGQUIT) {
    // Its default action also dumps core: a run stopped by Ctrl-\ leaves no core file among the
    // card files, any more than one stopped by Ctrl-C. It still dies by SIGQUIT.
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &core);
  }
  signal(signalNumber, SIG_DFL);
  const sigset_t set = signalSet({signalNumber});
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

}  // namespace grt
