#pragma once

#include <signal.h>
#include <termios.h>

#include <string>

namespace grt {

// Ctrl-Z and fg for a program that has put its terminal in key-at-a-time mode. While armed:
//
// - On SIGTSTP the keys typed but not yet read are read and kept, the terminal gets back the
//   settings it had before, and the program then stops as it would without a handler, so the
//   shell sees an ordinary stop and the operator types at a normal terminal. The kept keys answer
//   the program after the resume instead of reaching the shell.
// - On SIGCONT in the foreground, key-at-a-time mode comes back and the resume is recorded, so
//   that a wait for a key can return and the screen be drawn again. In the background nothing
//   changes; fg sends another SIGCONT.
//
// All of it happens in the signal handlers, so a stop in the middle of the conversion only pauses
// it. A system call that they interrupt is restarted, except the keyboard's own wait.
void armSuspendHandling(int fd, const termios& original, const termios& keyAtATime);
// Puts back the handlers that were there before; safe when not armed.
void disarmSuspendHandling();

// True when the program has been resumed in the foreground since the last takeResume.
bool resumePending();
// The same, and forgets the resume.
bool takeResume();

// Appends to `pending` the keys that the stop handler read off the terminal, and forgets them.
// Call it only while a StopsDeferred lives, just before appending newly read bytes, so the keys
// stay in the order typed.
void takeStashedInput(std::string& pending);

// Holds off SIGTSTP while it lives: the stop handler cannot read keys in between.
class StopsDeferred {
 public:
  StopsDeferred();
  StopsDeferred(const StopsDeferred&) = delete;
  StopsDeferred& operator=(const StopsDeferred&) = delete;
  ~StopsDeferred();

 private:
  sigset_t previous_;
};

}  // namespace grt
