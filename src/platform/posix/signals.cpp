#include "platform/signals.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/posix/posix_signals.h"

namespace grt {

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

void dieBySignal(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  const sigset_t set = signalSet({signalNumber});
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

// A table of our own rather than the C library's: not every C library can name a signal, and
// only these three ever stop a run.
const char* signalAbbreviation(int signalNumber) {
  switch (signalNumber) {
    case SIGINT:
      return "INT";
    case SIGTERM:
      return "TERM";
    case SIGHUP:
      return "HUP";
  }
  return "?";
}

}  // namespace grt
