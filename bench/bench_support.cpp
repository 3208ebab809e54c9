/*
 * Shared helpers for the benchmarks: POSIX file calls that retry on EINTR and throw OsError naming
 * the file, a spawner that feeds a child its standard input from a pipe and checks its exit
 * status, a clock that moves only when told to sleep, a writer of old-layout category files, plain
 * read and copy loops used as baselines, and readers of processor time and a child's peak memory.
 * The file writer and the copier fsync before returning, so their write-back does not fall into a
 * later timing.
 */
#include "bench_support.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "cards/card_records.h"
#include "platform/errors.h"

namespace grt::bench {

namespace {

int openOrThrow(const std::string& name, int flags) {
  // O_CLOEXEC keeps these descriptors out of programs started by runProgram; the 0644 mode is used
  // only when O_CREAT makes the file.
  int fd = ::open(name.c_str(), flags | O_CLOEXEC, 0644);
  if (fd < 0) throw OsError("open", name, errno);
  return fd;
}

void writeAll(int fd, const std::string& name, const std::uint8_t* data, std::size_t size) {
  // write may take fewer bytes than asked, so the pointer and count move past each partial write
  // until nothing is left; an EINTR retries without moving.
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw OsError("write", name, errno);
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

// Returns 0 at end of file, which is why callers loop while the result is above zero.
ssize_t readSome(int fd, const std::string& name, std::uint8_t* data, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw OsError("read", name, errno);
    return got;
  }
}

}  // namespace

void runProgram(const std::vector<std::string>& argv) { runProgram(argv, "", 0); }

void runProgram(const std::vector<std::string>& argv, const std::string& input,
                int expectedStatus) {
  std::vector<char*> words;
  // posix_spawnp wants non-const char*; the pointers stay valid because argv outlives the spawn
  // and the wait.
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);
  // The answer fits in the pipe's buffer, so it is written whole before the program starts.
  int answer[2];
  if (::pipe2(answer, O_CLOEXEC) != 0) throw OsError("make a pipe for", argv[0], errno);
  // The write end is closed right after this, so once the child has read the answer it sees end of
  // file rather than blocking.
  writeAll(answer[1], argv[0], reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
  ::close(answer[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The dup2 copy on standard input does not carry close-on-exec, so it survives the exec while
  // the original pipe end closes.
  posix_spawn_file_actions_adddup2(&actions, answer[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp reports failure as its return value, not through errno, so that value goes to
  // OsError.
  const int error = posix_spawnp(&pid, words[0], &actions, nullptr, words.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(answer[0]);
  if (error != 0) throw OsError("run", argv[0], error);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw OsError("wait for", argv[0], errno);
  }
  // Death by a signal and any other exit status both throw; the one-argument overload expects 0.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expectedStatus) {
    throw std::runtime_error(argv[0] + " ended otherwise than with status " +
                             std::to_string(expectedStatus));
  }
}

void syncPath(const std::string& path) {
  const int fd = openOrThrow(path, O_RDONLY);
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (result != 0) throw OsError("sync", path, error);
}

// The date is formatted once a day and the time by hand: the real clock's cost is hidden behind a
// second's wait per card, so this one must not add a cost of its own to what is measured.
ClockReading CountingClock::now() {
  // Days since the epoch; formattedDay_ starts at -1, so the first call always formats and later
  // calls reuse dateText_ until a day boundary is crossed.
  std::time_t day = seconds_ / 86400;
  if (day != formattedDay_) {
    std::tm utc{};
    gmtime_r(&seconds_, &utc);
    char date[48];  // room for any int, so the compiler sees nothing cut
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_year + 1900);
    dateText_ = date;
    formattedDay_ = day;
  }
  // For example, secondOfDay 45296 gives 45296/3600 = 12, 45296/60 % 60 = 34 and 45296 % 60 = 56,
  // so "12:34:56".
  auto secondOfDay = static_cast<int>(seconds_ % 86400);
  std::string time = "00:00:00";
  auto put = [&time](int at, int value) {
    time[at] = static_cast<char>('0' + value / 10);
    time[at + 1] = static_cast<char>('0' + value % 10);
  };
  put(0, secondOfDay / 3600);
  put(3, secondOfDay / 60 % 60);
  put(6, secondOfDay % 60);
  return {dateText_, time};
}

// Records 2..n, counted back from n, alternate active: 11 records give 11, 9, 7, 5 and 3, so 5
// active.
std::int32_t activeCardsIn(std::int32_t records) { return records / 2; }

void writeHalfActiveCategory(const std::string& name, std::int32_t records) {
  int fd = openOrThrow(name, O_WRONLY | O_CREAT | O_TRUNC);
  std::vector<std::uint8_t> chunk;
  auto flush = [&] {
    writeAll(fd, name, chunk.data(), chunk.size());
    chunk.clear();
  };
  auto append = [&chunk](const OldRecordImage& image) {
    chunk.insert(chunk.end(), image.begin(), image.end());
  };
  // The header record carries the active count in its status field.
  append(
      OldCardRecord{static_cast<std::int16_t>(activeCardsIn(records)), CardBody::blank()}.encode());
  for (std::int32_t r = 2; r <= records; ++r) {
    // Counting back from the last record, every other one is active: the last card always is.
    OldCardRecord card{static_cast<std::int16_t>((records - r) % 2 == 0 ? 1 : 0),
                       CardBody::blank()};
    std::string text = "Card " + std::to_string(r);
    std::copy(text.begin(), text.end(), card.body.bytes.begin());
    append(card.encode());
    // Flushing every MiB bounds memory when writing the largest files.
    if (chunk.size() >= (1u << 20)) flush();
  }
  flush();
  if (::fsync(fd) != 0) throw OsError("sync", name, errno);
  ::close(fd);
}

std::int64_t plainRead(const std::string& name, std::size_t bufferSize) {
  int fd = openOrThrow(name, O_RDONLY);
  std::vector<std::uint8_t> buffer(bufferSize);
  std::int64_t total = 0;
  for (ssize_t got; (got = readSome(fd, name, buffer.data(), buffer.size())) > 0;) total += got;
  ::close(fd);
  return total;
}

std::int64_t plainCopy(const std::string& from, const std::string& to, std::size_t bufferSize) {
  int in = openOrThrow(from, O_RDONLY);
  int out = openOrThrow(to, O_WRONLY | O_CREAT | O_TRUNC);
  std::vector<std::uint8_t> buffer(bufferSize);
  std::int64_t total = 0;
  for (ssize_t got; (got = readSome(in, from, buffer.data(), buffer.size())) > 0;) {
    writeAll(out, to, buffer.data(), static_cast<std::size_t>(got));
    total += got;
  }
  if (::fsync(out) != 0) throw OsError("sync", to, errno);
  ::close(in);
  ::close(out);
  return total;
}

double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long childPeakKib(const std::function<void()>& work) {
  // Flushing stdio before fork keeps buffered output from being written once by the parent and
  // again by the child.
  std::fflush(nullptr);
  pid_t child = fork();
  if (child < 0) throw OsError("fork", "the benchmark", errno);
  if (child == 0) {
    int status = 0;
    try {
      work();
    } catch (const std::exception& error) {
      std::fprintf(stderr, "grtbook-bench: %s\n", error.what());
      status = 1;
    }
    // _exit skips static destructors, so the child does not remove the run directory that the
    // parent still uses.
    _exit(status);
  }
  int status = 0;
  rusage usage{};
  // wait4 returns the child's own resource usage, and on Linux ru_maxrss is in KiB.
  if (wait4(child, &status, 0, &usage) != child) throw OsError("wait for", "the child", errno);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("the measured child process failed");
  }
  return usage.ru_maxrss;
}

}  // namespace grt::bench
