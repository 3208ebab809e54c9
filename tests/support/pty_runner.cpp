#include "support/pty_runner.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/built_programs.h"

extern char** environ;

namespace grt::test {

namespace {

using Clock = std::chrono::steady_clock;

// How long writing keys or input may stay blocked before the test gives up on the program.
constexpr auto kWriteTimeout = std::chrono::seconds(20);

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("pty runner: " + what + ": " + strerror(errno));
}

int millisecondsLeft(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

void setFlags(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::vector<std::string> environmentFor(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) result.emplace_back(*entry);
  for (const std::string& change : changes) {
    std::string name = change.substr(0, change.find('='));
    std::erase_if(result, [&](const std::string& entry) {
      return entry.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (change.find('=') != std::string::npos) result.push_back(change);
  }
  return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;
  void open() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) fail("cannot create a pipe");
    readEnd = ends[0];
    writeEnd = ends[1];
  }
  void closeBoth() {
    closeFd(readEnd);
    closeFd(writeEnd);
  }
};

// The steps of a start that can fail in the child, between fork and exec.
enum class StartStep : int { fork, user, workingDirectory, exec };

// What the child tells the runner through the start pipe when a step fails. The pipe closes on
// exec, so the runner reads nothing from it when the program has started.
struct StartFailure {
  StartStep step;
  int error;  // errno
};

// In the child: reports the failed step and its errno to the runner, which says what it was.
[[noreturn]] void startFailed(const Pipe& start, StartStep step) {
  const StartFailure failure{step, errno};
  [[maybe_unused]] auto ignored = write(start.writeEnd, &failure, sizeof failure);
  _exit(127);
}

// In the session's leader, standing in for a shell with job control: the program becomes a job in
// a process group of its own that holds the terminal, and the leader waits for it and ends as it
// ended. Only async-signal-safe calls.
void runAsJob(Pipe input, Pipe output, Pipe error, Pipe start) {
  pid_t job = fork();
  if (job < 0) startFailed(start, StartStep::fork);
  if (job == 0) {
    // The job takes the terminal itself before it runs the program, so that the program never
    // starts in the background. A process outside the foreground gets SIGTTOU for that.
    setpgid(0, 0);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    return;
  }
  setpgid(job, job);
  input.closeBoth();
  output.closeBoth();
  error.closeBoth();
  // Only the job reports how its start went: the runner reads until the job has run the program.
  start.closeBoth();
  int status = 0;
  while (waitpid(job, &status, 0) < 0) {
    if (errno != EINTR) _exit(127);
  }
  if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
  signal(WTERMSIG(status), SIG_DFL);
  kill(getpid(), WTERMSIG(status));
  _exit(127);
}

// In the child, between fork and exec: only async-signal-safe calls from here on.
[[noreturn]] void startProgram(const PtyProgram& program, char* const* argv, char* const* envp,
                               const Pipe& input, const Pipe& output, const Pipe& error,
                               const Pipe& start) {
  // The test run may have been started with some signals ignored or blocked (a background job
  // ignores SIGINT); the program must meet them as an operator's shell would leave them.
  for (int signalNumber :
       {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD}) {
    signal(signalNumber, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (program.asJob) runAsJob(input, output, error, start);
  if (input.readEnd >= 0) dup2(input.readEnd, STDIN_FILENO);
  if (output.writeEnd >= 0) dup2(output.writeEnd, STDOUT_FILENO);
  if (error.writeEnd >= 0) dup2(error.writeEnd, STDERR_FILENO);
  for (int fd : program.closedStreams) close(fd);
  if (program.allowCoreFiles) {
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = core.rlim_max;
    setrlimit(RLIMIT_CORE, &core);
  }
  if (program.user &&
      (setgroups(0, nullptr) != 0 || setresgid(program.group, program.group, program.group) != 0 ||
       setresuid(*program.user, *program.user, *program.user) != 0)) {
    startFailed(start, StartStep::user);
  }
  if (!program.workingDirectory.empty() && chdir(program.workingDirectory.c_str()) != 0) {
    startFailed(start, StartStep::workingDirectory);
  }
  execve(argv[0], argv, envp);
  startFailed(start, StartStep::exec);
}

// Why the program did not start, from what its child reported: the step, what it worked on and
// the system's reason.
std::string startFailureText(const PtyProgram& program, const std::string& executed,
                             const StartFailure& failure) {
  const std::string user = program.user ? "user " + std::to_string(*program.user) + " (group " +
                                              std::to_string(program.group) + ")"
                                        : "";
  std::string text;
  switch (failure.step) {
    case StartStep::fork:
      text = "cannot start the job of '" + program.path + "'";
      break;
    case StartStep::user:
      text = "cannot become " + user + " to run '" + program.path + "'";
      break;
    case StartStep::workingDirectory:
      text = "cannot enter the working directory '" + program.workingDirectory + "'" +
             (user.empty() ? "" : " as " + user);
      break;
    case StartStep::exec:
      text = "cannot run '" + executed + "'" + (user.empty() ? "" : " as " + user);
      break;
  }
  text += std::string(": ") + strerror(failure.error);
  if (!user.empty() && failure.error == EACCES) {
    text += " (that user must be able to enter every directory above the file)";
  }
  return "pty runner: " + text;
}

}  // namespace

std::string ExitStatus::describe() const {
  if (exited()) return "exit code " + std::to_string(exitCode);
  return std::string("signal ") + strsignal(signalNumber);
}

PtyRunner::PtyRunner(const PtyProgram& program) {
  // A program that stops reading its input must fail the test, not kill it with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);

  ProgramStart start = programStart(program.path, program.arguments, program.environment);
  std::vector<std::string> argumentTexts = start.argv;
  std::vector<std::string> environmentTexts = environmentFor(start.environment);
  std::vector<char*> argv = pointersTo(argumentTexts);
  std::vector<char*> envp = pointersTo(environmentTexts);

  Pipe input, output, error, started;
  started.open();
  if (program.streams != Streams::terminal) input.open();
  if (program.streams == Streams::pipes) {
    output.open();
    error.open();
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(program.rows);
  size.ws_col = static_cast<unsigned short>(program.columns);
  pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
  if (pid_ < 0) {
    input.closeBoth();
    output.closeBoth();
    error.closeBoth();
    started.closeBoth();
    fail("cannot start '" + program.path + "' in a pseudo-terminal");
  }
  if (pid_ == 0) startProgram(program, argv.data(), envp.data(), input, output, error, started);

  setFlags(terminal_);
  closeFd(input.readEnd);
  closeFd(output.writeEnd);
  closeFd(error.writeEnd);
  input_ = input.writeEnd;
  output_ = output.readEnd;
  error_ = error.readEnd;
  for (int fd : {input_, output_, error_}) {
    if (fd >= 0) setFlags(fd);
  }
  // The start pipe's end in the child closes when the program starts; until then the child may
  // report a step that failed. Nothing at all to read means the program runs.
  closeFd(started.writeEnd);
  StartFailure failure{};
  ssize_t got;
  while ((got = read(started.readEnd, &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  closeFd(started.readEnd);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    const std::string why = startFailureText(program, argumentTexts[0], failure);
    waitForExit();
    closeFd(input_);
    closeFd(output_);
    closeFd(error_);
    closeFd(terminal_);
    throw std::runtime_error(why);
  }

  job_ = pid_;
  if (program.asJob) {
    // The job has its group once it holds the terminal; the group's number is its process's.
    auto deadline = Clock::now() + std::chrono::seconds(20);
    for (;;) {
      pid_t foreground = tcgetpgrp(terminal_);
      if (foreground > 0 && foreground != pid_) {
        job_ = foreground;
        break;
      }
      if (Clock::now() >= deadline) throw std::runtime_error("pty runner: the job never started");
      poll(nullptr, 0, 1);
    }
  }
}

PtyRunner::~PtyRunner() {
  if (!status_ && job_ != pid_) kill(-job_, SIGKILL);
  if (!status_) {
    kill(pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // A program run with libfaketime and killed never removes the library's shared memory.
  std::error_code ignored;
  std::filesystem::remove("/dev/shm/faketime_shm_" + std::to_string(pid_), ignored);
  std::filesystem::remove("/dev/shm/sem.faketime_sem_" + std::to_string(pid_), ignored);
  closeFd(input_);
  closeFd(output_);
  closeFd(error_);
  closeFd(terminal_);
}

void PtyRunner::type(std::string_view keys) { writeAll(terminal_, keys); }

void PtyRunner::sendInput(std::string_view bytes) {
  if (input_ < 0) throw std::logic_error("pty runner: standard input is not a pipe, or closed");
  writeAll(input_, bytes);
}

void PtyRunner::closeInput() { closeFd(input_); }

void PtyRunner::sendSignal(int signalNumber) {
  if (status_) return;
  if (job_ != pid_) {
    kill(-job_, signalNumber);
  } else {
    kill(pid_, signalNumber);
  }
}

bool PtyRunner::waitForStop(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // The state is the field after the command's name, which ends at the last ')'.
    std::ifstream stat("/proc/" + std::to_string(job_) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t nameEnd = line.rfind(')');
    if (nameEnd != std::string::npos && nameEnd + 2 < line.size() && line[nameEnd + 2] == 'T') {
      return true;
    }
    if (Clock::now() >= deadline) return false;
    // Keeps reading, so that a program blocked on a full terminal can get to its stop.
    collect(10);
  }
}

void PtyRunner::writeAll(int fd, std::string_view bytes) {
  auto deadline = Clock::now() + kWriteTimeout;
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    // The program is gone or has closed its side: what it did is for the test to check.
    if (errno == EPIPE || errno == EIO) return;
    if (errno != EAGAIN && errno != EINTR) fail("cannot write to the program");
    if (Clock::now() >= deadline) throw std::runtime_error("pty runner: the program reads nothing");
    // The program may be blocked writing output that nobody reads; read it while waiting.
    collect(0);
    pollfd writable{fd, POLLOUT, 0};
    poll(&writable, 1, 50);
  }
}

std::size_t PtyRunner::collect(int timeoutMilliseconds) {
  struct Source {
    int* fd;
    std::string* text;
  };
  std::vector<Source> sources;
  if (!terminalHungUp_) sources.push_back({&terminal_, &outputText_});
  if (output_ >= 0) sources.push_back({&output_, &outputText_});
  if (error_ >= 0) sources.push_back({&error_, &errorText_});
  if (sources.empty()) {
    poll(nullptr, 0, timeoutMilliseconds);
    return 0;
  }

  std::vector<pollfd> fds;
  for (const Source& source : sources) fds.push_back({*source.fd, POLLIN, 0});
  if (poll(fds.data(), fds.size(), timeoutMilliseconds) <= 0) return 0;

  std::size_t total = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (fds[i].revents == 0) continue;
    char buffer[4096];
    for (;;) {
      ssize_t count = read(*sources[i].fd, buffer, sizeof buffer);
      if (count > 0) {
        sources[i].text->append(buffer, static_cast<std::size_t>(count));
        total += static_cast<std::size_t>(count);
        continue;
      }
      if (count < 0 && (errno == EAGAIN || errno == EINTR)) break;
      // End of a pipe; EIO from the terminal once every program holding it has closed it. The
      // terminal stays open, so its settings can still be read.
      if (sources[i].fd == &terminal_) {
        terminalHungUp_ = true;
      } else {
        closeFd(*sources[i].fd);
      }
      break;
    }
  }
  return total;
}

bool PtyRunner::waitForOutput(std::string_view text, std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    collect(0);
    std::size_t found = outputText_.find(text, searchFrom_);
    if (found != std::string::npos) {
      searchFrom_ = found + text.size();
      return true;
    }
    if (Clock::now() >= deadline) return false;
    if (terminalHungUp_ && output_ < 0) return false;  // nothing more can come
    collect(std::min(millisecondsLeft(deadline), 100));
  }
}

std::string PtyRunner::output() {
  collect(0);
  return outputText_;
}

std::string PtyRunner::errorOutput() {
  collect(0);
  return errorText_;
}

termios PtyRunner::terminalAttributes() const {
  termios attributes{};
  if (tcgetattr(terminal_, &attributes) != 0) fail("cannot read the terminal's settings");
  return attributes;
}

std::optional<ExitStatus> PtyRunner::waitForExit(std::chrono::milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!status_) {
    int status = 0;
    rusage usage{};
    pid_t result = wait4(pid_, &status, WNOHANG, &usage);
    if (result < 0 && errno != EINTR) fail("cannot wait for the program");
    if (result == pid_) {
      ExitStatus exitStatus;
      if (WIFEXITED(status)) exitStatus.exitCode = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) {
        exitStatus.signalNumber = WTERMSIG(status);
        exitStatus.coreDumped = WCOREDUMP(status);
      }
      exitStatus.peakMemoryKib = usage.ru_maxrss;
      status_ = exitStatus;
      break;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    // Keeps reading, so that a program blocked on a full terminal can go on and finish.
    collect(std::min(millisecondsLeft(deadline), 10));
  }
  // Reads until every source reports its end, so that the last output is not lost on its way
  // through the terminal; the bound guards against a process left behind holding them open.
  auto drainDeadline = Clock::now() + std::chrono::seconds(2);
  while (!(terminalHungUp_ && output_ < 0 && error_ < 0) && Clock::now() < drainDeadline) {
    collect(50);
  }
  return status_;
}

std::string linesJoinedByBlanks(const std::string& output) {
  // Built a byte at a time: g++ 12 at -O3 warns falsely of an overlapping copy in replace().
  std::string joined;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output.compare(i, 2, "\r\n") == 0) {
      joined.push_back(' ');
      ++i;
    } else {
      joined.push_back(output[i]);
    }
  }
  return joined;
}

}  // namespace grt::test
