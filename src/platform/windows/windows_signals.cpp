// Windows has no signals for a console program's ending; it calls a console control handler, on
// a thread of its own. The handler only records the event, under the number of the POSIX signal
// that means the same, and wakes the program's waits: the run unwinds exactly as on Linux.

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "platform/signals.h"
#include "platform/windows/interrupt_wake.h"

namespace grt {

namespace {

// The POSIX numbers, which Windows' C library only partly defines.
// The console's events, as the signals they stand for: Ctrl-C and Ctrl-Break interrupt, a closed
// window hangs up, a logoff or shutdown terminates.
constexpr int kHangup = kHangupSignal;
constexpr int kInterrupt = kInterruptSignal;
constexpr int kTerminate = kTerminateSignal;

volatile LONG receivedSignal = 0;
// The first console event, plus one: 0 while none came.
volatile LONG receivedEvent = 0;

int signalFor(DWORD controlEvent) {
  switch (controlEvent) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return kInterrupt;
    case CTRL_CLOSE_EVENT:
      return kHangup;
    default:
      return kTerminate;
  }
}

BOOL WINAPI onConsoleControl(DWORD controlEvent) {
  // The event first: whoever sees the signal finds its event recorded.
  if (InterlockedCompareExchange(&receivedEvent, static_cast<LONG>(controlEvent) + 1, 0) == 0) {
    InterlockedExchange(&receivedSignal, signalFor(controlEvent));
  }
  SetEvent(interruptWakeEvent());
  if (controlEvent == CTRL_C_EVENT || controlEvent == CTRL_BREAK_EVENT) return TRUE;
  // For a closed window, a logoff or a shutdown Windows ends the process as soon as this handler
  // returns. It does not return: the main thread unwinds (temporary file removed, console
  // restored, message written) and ends the process itself. Windows' own time limit for the
  // handler still applies.
  Sleep(INFINITE);
  return TRUE;
}

}  // namespace

HANDLE interruptWakeEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void installInterruptHandlers() {
  interruptWakeEvent();  // made before the handler's thread can need it
  SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

int pendingInterrupt() {
  return static_cast<int>(InterlockedCompareExchange(&receivedSignal, 0, 0));
}

void throwIfInterrupted() {
  int signalNumber = pendingInterrupt();
  if (signalNumber != 0) throw Interrupted(signalNumber);
}

// The event as the user made it. A signal number without its event (the first event has not been
// recorded yet) is named by the event that most often stands for it.
std::optional<std::string> stoppedInSystemWords(int signalNumber) {
  const LONG recorded = InterlockedCompareExchange(&receivedEvent, 0, 0);
  DWORD controlEvent = CTRL_C_EVENT;
  if (recorded != 0 && signalFor(static_cast<DWORD>(recorded - 1)) == signalNumber) {
    controlEvent = static_cast<DWORD>(recorded - 1);
  } else if (signalNumber == kHangup) {
    controlEvent = CTRL_CLOSE_EVENT;
  } else if (signalNumber == kTerminate) {
    controlEvent = CTRL_SHUTDOWN_EVENT;
  } else if (signalNumber != kInterrupt) {
    return std::nullopt;
  }
  switch (controlEvent) {
    case CTRL_C_EVENT:
      return "stopped by Ctrl-C";
    case CTRL_BREAK_EVENT:
      return "stopped by Ctrl-Break";
    case CTRL_CLOSE_EVENT:
      return "stopped because the console window was closed";
    case CTRL_LOGOFF_EVENT:
      return "stopped because the user is logging off";
    default:
      return "stopped because Windows is shutting down";
  }
}

// A Windows process cannot die by a signal; it exits with the status a POSIX shell shows for
// one, 128 + n (130 for Ctrl-C), so scripts see the same numbers on both systems.
void dieBySignal(int signalNumber) {
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(128 + signalNumber));
}

}  // namespace grt
