#include "platform/posix/posix_signals.h"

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

}  // namespace grt
