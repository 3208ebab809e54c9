#include "run/program_entry.h"

#include <exception>
#include <optional>
#include <string>

#include "platform/command_line.h"
#include "platform/signals.h"
#include "platform/system_platform.h"
#include "run/help_text.h"
#include "run/run_options.h"
#include "run/run_sequence.h"
#include "text/message_text.h"

namespace grt {

namespace {

// Each line of the message goes out with the program's name, broken at words to fit a console
// window that would break it anywhere. A control byte from a file name or a category name never
// reaches the terminal as one.
void reportError(const std::string& program, const std::string& message) {
  std::string text;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = message.find('\n', start);
    text += program + ": " + withoutControlBytes(message.substr(start, end - start)) + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
  writeStandardText(StandardStream::kError,
                    wrappedLines(text, standardStreamColumns(StandardStream::kError)));
}

}  // namespace

int runProgram(int argc, char** argv, Direction direction) {
  openMissingStandardStreams();
  const std::string program = programName(direction);
  // Answered before the terminal or any file is touched.
  if (std::optional<int> status = answerInfoRequest(argc, argv, program, helpText(direction))) {
    waitForKeyIfAloneInConsole();
    return *status;
  }

  installInterruptHandlers();
  std::vector<std::string> arguments = programArguments(argc, argv);
  const RunOptions options = takeRunOptions(arguments, direction);
  SystemPlatform system(commandTail(arguments));

  int status = 1;
  int signalNumber = 0;
  std::string message;
  Platform* platform = nullptr;
  try {
    // From here on a key typed early is kept for the prompt and is not echoed.
    platform = &system.start();
    status = exitStatus(runConversion(*platform, direction, options));
  } catch (const PassStopped& stopped) {
    signalNumber = stopped.signalNumber();
    message = stopped.what();
  } catch (const Interrupted& interrupted) {
    signalNumber = interrupted.signalNumber();
    message = std::string(interrupted.what()) + "; no card file was changed";
  } catch (const std::exception& error) {
    message = error.what();
  }

  // The screen and the terminal come back first, so the message is the last thing shown.
  system.restore();
  if (!message.empty()) reportError(program, message);
  if (platform != nullptr) {
    for (const std::string& note : platform->notes) reportError(program, note);
  }
  if (signalNumber == 0) signalNumber = pendingInterrupt();
  if (signalNumber != 0) dieBySignal(signalNumber);
  waitForKeyIfAloneInConsole();
  return status;
}

}  // namespace grt
