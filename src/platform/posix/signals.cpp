#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include "platform/errors.h"

namespace grt {

namespace {

volatile sig_atomic_t receivedSignal = 0;

void recordSignal(int signalNumber) {
  if (receivedSignal == 0) receivedSignal = signalNumber;
}

}  // namespace

void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = recordSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait must return and look at the signal
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaction(signalNumber, &action, nullptr);
  // A closed pipe on standard output must not kill the run in the middle of a conversion.
  signal(SIGPIPE, SIG_IGN);
}

int pendingInterrupt() { return receivedSignal; }

void throwIfInterrupted() {
  if (receivedSignal != 0) throw Interrupted(receivedSignal);
}

void dieBySignal(int signalNumber) {
  signal(signalNumber, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signalNumber);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

}  // namespace grt
