#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace grt::test {

// Where the program's standard streams go. The program always runs in a session of its own with
// the pseudo-terminal as its controlling terminal.
enum class Streams {
  terminal,    // standard input, output and error are the terminal
  pipedInput,  // standard input is a pipe (sendInput, closeInput); output and error the terminal
  // Standard input is a pipe as above, output and error are two more pipes. Nothing holds the
  // terminal open, so typing there reaches nobody: interrupt with sendSignal.
  pipes,
};

struct PtyProgram {
  std::string path;
  std::vector<std::string> arguments;  // after the program's name
  std::string workingDirectory;        // empty: the test's own
  // "NAME=value" sets a variable on top of the test's environment; a bare "NAME" removes one.
  std::vector<std::string> environment;
  Streams streams = Streams::terminal;
  // The size of the terminal's window.
  int columns = 80;
  int rows = 25;
  // Run the program as a shell runs a job: in a process group of its own that holds the terminal,
  // under the session's leader, which stands in for the shell and ends as the program ends. Only
  // then do Ctrl-Z and SIGTSTP stop it: the system ignores them in a group with no shell above it.
  bool asJob = false;
  // Standard streams (0, 1, 2) the program is started without, as some schedulers start programs.
  std::vector<int> closedStreams{};
  // Raise the limit on core files as far as it goes, so that a program that dumps core leaves one
  // in its working directory.
  bool allowCoreFiles = false;
  // Run as this user and group, with no supplementary groups (as the door's user, say, when the
  // test runs as root); none: as the test's own user.
  std::optional<uid_t> user{};
  gid_t group = 0;
};

struct ExitStatus {
  int exitCode = -1;     // -1 when the program died by a signal
  int signalNumber = 0;  // 0 when the program exited
  bool coreDumped = false;
  long peakMemoryKib = 0;  // the most memory the program held at once
  bool exited() const { return signalNumber == 0; }
  std::string describe() const;
};

// Runs a program in a real pseudo-terminal (80 columns and 25 rows unless told), as an operator
// would at a console. Every wait has a time limit, so that a program that hangs fails its test
// instead of hanging the test run. The destructor kills a program that is still running. A program
// that cannot be started (its user cannot be taken on, its directory entered or its file run) is
// an exception, naming what failed, its path and the system's reason.
class PtyRunner {
 public:
  explicit PtyRunner(const PtyProgram& program);
  PtyRunner(const PtyRunner&) = delete;
  PtyRunner& operator=(const PtyRunner&) = delete;
  ~PtyRunner();

  // Types bytes at the terminal, as keys.
  void type(std::string_view keys);
  // Writes bytes to the piped standard input, and closes it so the program reads its end.
  void sendInput(std::string_view bytes);
  void closeInput();
  // To the program; with asJob, to its process group, as the terminal and the shell send them.
  void sendSignal(int signalNumber);
  // With asJob: waits until the program has stopped (Ctrl-Z, SIGTSTP). False when it has not in
  // time.
  bool waitForStop(std::chrono::milliseconds timeout = std::chrono::seconds(20));

  // Waits until `text` appears in the output after the point where the previous successful wait
  // found its text, and moves that point past it. False when the time runs out first.
  bool waitForOutput(std::string_view text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Everything written to the terminal (or, with Streams::pipes, to standard output) so far.
  std::string output();
  // What was written to standard error with Streams::pipes; otherwise it is in output().
  std::string errorOutput();

  // The terminal's current settings as the program would see them.
  termios terminalAttributes() const;

  // Waits for the program to end and collects all its output; nullopt when the time runs out.
  std::optional<ExitStatus> waitForExit(
      std::chrono::milliseconds timeout = std::chrono::seconds(20));

  pid_t pid() const { return pid_; }

 private:
  // Reads whatever output is ready, waiting at most timeoutMilliseconds for some to arrive.
  // Returns the number of bytes read.
  std::size_t collect(int timeoutMilliseconds);
  void writeAll(int fd, std::string_view bytes);

  pid_t pid_ = -1;
  pid_t job_ = -1;               // with asJob, the program's process (and group); else pid_
  int terminal_ = -1;            // the pseudo-terminal's master side
  int input_ = -1;               // write end of the piped standard input
  int output_ = -1;              // read end of the piped standard output
  int error_ = -1;               // read end of the piped standard error
  bool terminalHungUp_ = false;  // the program's side of the terminal is closed
  std::string outputText_;
  std::string errorText_;
  std::size_t searchFrom_ = 0;
  std::optional<ExitStatus> status_;
};

// What a program showed, its lines joined by blanks: a message broken between words to fit the
// terminal reads as one line again.
std::string linesJoinedByBlanks(const std::string& output);

}  // namespace grt::test
