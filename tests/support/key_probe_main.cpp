// A stand-in for the program at its prompt, for the keyboard's tests: it reads keys from standard
// input through PosixKeyboard and prints each one in hex, so that a test driving it through a
// pseudo-terminal can see exactly which keys arrived.
//
//   key_probe [--await-key] [COUNT]
//
// Keys are read with waitKey, as the prompt reads them.
// --await-key prints "armed" once the keyboard is set up, and "ready" only once a key is waiting.
// COUNT keys are read before it exits (0, the default: until the input ends).

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "platform/errors.h"
#include "platform/posix/posix_keyboard.h"
#include "platform/signals.h"

namespace {

void say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string hex(const std::string& key) {
  std::string text;
  char digits[3];
  for (char byte : key) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
    text += digits;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  bool awaitKey = false;
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--await-key") == 0) {
      awaitKey = true;
    } else {
      count = std::atoi(argv[i]);
    }
  }

  grt::installInterruptHandlers();
  try {
    grt::PosixKeyboard keyboard(STDIN_FILENO);
    try {
      if (awaitKey) {
        say("armed");
        pollfd input{STDIN_FILENO, POLLIN, 0};
        poll(&input, 1, -1);
      }
      say("ready");
      for (int keys = 0; count == 0 || keys < count; ++keys) {
        std::optional<std::string> key = keyboard.waitKey();
        if (!key) {
          say("END");
          break;
        }
        say("key " + hex(*key));
      }
    } catch (const grt::Interrupted& interrupted) {
      keyboard.restore();
      grt::dieBySignal(interrupted.signalNumber());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "key_probe: %s\n", error.what());
    return 1;
  }
  return 0;
}
