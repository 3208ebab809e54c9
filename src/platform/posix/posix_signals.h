#pragma once

// The signal calls that the POSIX side makes in several places: the run's interrupt handling, the
// keyboard's waits and the terminal's suspend handling.

#include <signal.h>

#include <array>
#include <initializer_list>

namespace grt {

// The termination signals that stop a run: their handlers only record them, and every wait
// wakes up for them.
inline constexpr std::array<int, 4> kInterruptSignals{SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// A set holding exactly these signals. Safe in a signal handler.
sigset_t signalSet(std::initializer_list<int> signalNumbers);

// Makes `handler` the signal's handler, blocking no other signal while it runs; `flags` as
// sigaction takes them (SA_RESTART, or 0). `previous`, when given, receives the action it
// replaces. Safe in a signal handler.
void installHandler(int signalNumber, void (*handler)(int), int flags,
                    struct sigaction* previous = nullptr);

}  // namespace grt
