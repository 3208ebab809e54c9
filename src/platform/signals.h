#pragma once

namespace grt {

// SIGINT, SIGTERM and SIGHUP are only recorded, so that the run can unwind: remove a partial
// temporary file, restore the terminal, say what state the cards are in, and then die by the
// signal. The platform's blocking waits wake up for them and throw Interrupted.
void installInterruptHandlers();
int pendingInterrupt();  // the signal number, or 0
void throwIfInterrupted();
[[noreturn]] void dieBySignal(int signalNumber);
// The signal's name without "SIG", as messages show it: "INT" for SIGINT.
const char* signalAbbreviation(int signalNumber);

}  // namespace grt
