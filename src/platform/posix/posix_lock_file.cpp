#include "platform/posix/posix_lock_file.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/errors.h"
#include "platform/lock_file_text.h"
#include "platform/paths.h"

namespace grt {

namespace {

// Longer than any lock file this program writes: what lies beyond is not read.
constexpr std::size_t kLongestLockText = 4096;

std::string hostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "this machine";
  return name;
}

std::int64_t now() { return static_cast<std::int64_t>(::time(nullptr)); }

// Whether a process of this machine has that id. A process of another user answers EPERM, and
// is running all the same. This process's own id left in a file is a run that ended before it.
bool processRunning(std::int64_t process) {
  if (process == ::getpid() || process > 0x7fffffff) return false;
  return ::kill(static_cast<pid_t>(process), 0) == 0 || errno == EPERM;
}

std::string shownName(const std::string& path, const std::string& entry) {
  return path == "." ? entry : pathInDirectory(path, entry);
}

// The text of the entry through a fresh open, never following a link; nullopt when there is no
// such entry. Anything but a regular file reads as a text that names no run.
std::optional<std::string> readEntry(int directory, const char* entry) {
  int fd = ::openat(directory, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::string();
  }
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buffer[kLongestLockText];
    for (;;) {
      ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      text.append(buffer, static_cast<std::size_t>(got));
      if (text.size() >= kLongestLockText) break;
    }
  }
  ::close(fd);
  return text;
}

LockHolder holderFrom(const std::string& text, const std::string& lockFile) {
  return lockHolderOf(text, lockFile, hostName(), now(), processRunning);
}

// Moves a lock file left by an ended run of this machine out of the way: renamed aside first, so
// that of two runs that found it at once only one takes it, and removed only when what was moved
// is still the file that was judged. A newer lock file moved by mistake is put back.
void removeEndedRunsFile(int directory, const std::string& judged) {
  const std::string aside = std::string(kLockFileName) + "." + std::to_string(::getpid());
  if (::renameat(directory, kLockFileName, directory, aside.c_str()) != 0) return;
  if (readEntry(directory, aside.c_str()) == judged) {
    ::unlinkat(directory, aside.c_str(), 0);
    return;
  }
  if (::renameat2(directory, aside.c_str(), directory, kLockFileName, RENAME_NOREPLACE) != 0 &&
      (errno == EINVAL || errno == ENOSYS) &&
      ::faccessat(directory, kLockFileName, F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
    ::renameat(directory, aside.c_str(), directory, kLockFileName);
  }
}

// Writes the whole text to a file this run has just created and forces it to the server's disk,
// so that a run on another node never reads half of it.
void writeAll(int fd, const std::string& text, const std::string& name) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw OsError("write the lock file", name, errno);
    done += static_cast<std::size_t>(put);
  }
  if (::fsync(fd) != 0) throw OsError("sync the lock file", name, errno);
}

}  // namespace

std::unique_ptr<PosixLockFile> PosixLockFile::take(int directory, const std::string& path) {
  // In an immutable or append-only directory no file can be replaced, so no run writes there
  // (the scan refuses its categories), and a lock file created there could never be removed.
  int flags = 0;
  if (::ioctl(directory, FS_IOC_GETFLAGS, &flags) == 0 &&
      (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
    return nullptr;
  }
  const std::string name = shownName(path, kLockFileName);
  const std::string text = lockFileText({hostName(), ::getpid(), now()});
  // A few times round: the file found may go away, or be an ended run's, before it is created.
  for (int attempt = 0;; ++attempt) {
    int fd = ::openat(directory, kLockFileName,
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      try {
        writeAll(fd, text, name);
      } catch (const OsError&) {
        ::close(fd);
        ::unlinkat(directory, kLockFileName, 0);
        throw;
      }
      if (::close(fd) != 0) {
        const int error = errno;
        ::unlinkat(directory, kLockFileName, 0);
        throw OsError("write the lock file", name, error);
      }
      return std::unique_ptr<PosixLockFile>(new PosixLockFile(directory, text));
    }
    const int error = errno;
    if (error == EACCES || error == EPERM || error == EROFS) return nullptr;
    if (error != EEXIST) throw OsError("create the lock file", name, error);
    const std::optional<std::string> found = readEntry(directory, kLockFileName);
    if (!found) {
      if (attempt < 3) continue;  // removed by its run as this one looked
      LockHolder holder;
      holder.kind = LockHolder::Kind::kUnknownFile;
      holder.lockFile = name;
      throw DirectoryHeld(holder);
    }
    LockHolder holder = holderFrom(*found, name);
    const bool endedRunHere =
        holder.kind == LockHolder::Kind::kRun && holder.thisHost && !holder.running;
    if (!endedRunHere || attempt >= 3) throw DirectoryHeld(holder);
    removeEndedRunsFile(directory, *found);
  }
}

PosixLockFile::~PosixLockFile() {
  if (readEntry(directory_, kLockFileName) == text_) ::unlinkat(directory_, kLockFileName, 0);
}

std::optional<LockHolder> runningLockFileHolder(int directory, const std::string& path) {
  const std::optional<std::string> found = readEntry(directory, kLockFileName);
  if (!found) return std::nullopt;
  LockHolder holder = holderFrom(*found, shownName(path, kLockFileName));
  if (holder.kind != LockHolder::Kind::kRun || !holder.running) return std::nullopt;
  return holder;
}

}  // namespace grt
