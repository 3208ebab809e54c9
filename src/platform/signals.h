#pragma once

#include <optional>
#include <string>

namespace grt {

// SIGINT, SIGQUIT, SIGTERM and SIGHUP are only recorded, so that the run can unwind: remove a
// partial temporary file, restore the terminal, say what state the cards are in, and then die by
// the signal. The platform's blocking waits wake up for them and throw Interrupted.
void installInterruptHandlers();
int pendingInterrupt();  // the signal number, or 0
void throwIfInterrupted();
[[noreturn]] void dieBySignal(int signalNumber);

// How the user stopped the run, in the system's own words, where they are not the signal's name:
// on Windows the console event that stood for the signal ("stopped by Ctrl-C"); nullopt on POSIX,
// where "stopped by SIGINT" says it.
std::optional<std::string> stoppedInSystemWords(int signalNumber);

// The signals that stop a run, by the numbers POSIX systems give them. Windows, which has no such
// signals, uses the same numbers for its console's Ctrl-C, closed window and logoff, so that
// messages and exit statuses (128 + n) are the same on both; it has no Ctrl-\ (SIGQUIT).
inline constexpr int kHangupSignal = 1;
inline constexpr int kInterruptSignal = 2;
inline constexpr int kQuitSignal = 3;
inline constexpr int kTerminateSignal = 15;

}  // namespace grt
