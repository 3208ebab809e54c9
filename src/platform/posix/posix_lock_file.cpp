#include "platform/posix/posix_lock_file.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/errors.h"
#include "platform/lock_file_text.h"
#include "platform/paths.h"
#include "platform/posix/share_check.h"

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

// The first line of a small file of the system, without its line end; "" when it cannot be read.
std::string firstLineOf(const char* path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// Whether the text is a machine id: 32 hexadecimal digits. A system not yet booted once keeps
// "uninitialized" there, which many machines share.
bool isMachineId(const std::string& text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The machine id systemd and D-Bus keep (machine-id(5)); "" where there is none.
std::string machineId() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    const std::string id = firstLineOf(path);
    if (isMachineId(id)) return id;
  }
  return "";
}

// This process's pid namespace: its inode number, as the link "pid:[4026531836]" names it.
std::string processSpace() {
  char link[64] = {};
  const ssize_t length = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
  const std::string_view text(link, length > 0 ? static_cast<std::size_t>(length) : 0);
  if (text.starts_with("pid:[") && text.ends_with("]")) {
    return std::string(text.substr(5, text.size() - 6));
  }
  struct stat st {};
  if (::stat("/proc/self/ns/pid", &st) == 0) return std::to_string(st.st_ino);
  return "";
}

// Whether /proc shows this process's own process id space: one mounted for another (a pid
// namespace entered without its own /proc) shows other processes under the same numbers.
bool procShowsThisSpace() {
  char link[32] = {};
  const ssize_t length = ::readlink("/proc/self", link, sizeof link - 1);
  return length > 0 &&
         std::string(link, static_cast<std::size_t>(length)) == std::to_string(::getpid());
}

// When the process started, in clock ticks since the boot: field 22 of /proc/PID/stat, counted
// after the last ')', which ends a command name that may hold blanks and parentheses of its own.
std::optional<std::int64_t> processStart(std::int64_t process) {
  if (!procShowsThisSpace()) return std::nullopt;
  std::ifstream file("/proc/" + std::to_string(process) + "/stat");
  std::string text;
  if (!std::getline(file, text)) return std::nullopt;
  const std::size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(nameEnd + 1));
  std::string field;
  for (int number = 3; number <= 22; ++number) {
    if (!(fields >> field)) return std::nullopt;
  }
  std::int64_t start = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), start);
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return start;
}

// This run as its lock file names it.
LockFileOwner thisRun() {
  const std::int64_t process = ::getpid();
  return {hostName(),     machineId(), firstLineOf("/proc/sys/kernel/random/boot_id"),
          processSpace(), process,     processStart(process).value_or(0),
          now()};
}

// A process of this machine's process id space. One of another user answers EPERM, and exists
// all the same. This process's own lock file is one it no longer holds: it never locks a
// directory twice, and its flock would keep a second lock out before the file is looked at.
ProcessSeen lookAt(std::int64_t process) {
  if (process == ::getpid() || process > 0x7fffffff) return {};
  if (::kill(static_cast<pid_t>(process), 0) != 0 && errno != EPERM) return {};
  return {true, processStart(process)};
}

// Whether only this machine reaches the directory: a local file system, not a share.
bool onLocalFileSystem(int directory) {
  return shareTypeOf("/proc/self/fd/" + std::to_string(directory)).empty();
}

std::string shownName(const std::string& path, const std::string& entry) {
  return path == "." ? entry : pathInDirectory(path, entry);
}

std::string userName(uid_t user) {
  const struct passwd* entry = ::getpwuid(user);
  return entry != nullptr ? entry->pw_name : std::to_string(user);
}

// An entry as a run that finds it reads it.
struct Entry {
  bool exists = false;
  std::string text;  // anything but a regular file reads as a text that names no run
  int error = 0;     // why it could not be opened, when it exists and could not be
};

// The text of the file open at fd, as far as a lock file's may go; anything but a regular file
// reads as "".
std::string textOf(int fd) {
  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return text;
  char buffer[kLongestLockText];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() >= kLongestLockText) break;
  }
  return text;
}

// The entry through a fresh open, never following a link.
Entry readEntry(int directory, const char* entry) {
  int fd = ::openat(directory, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    if (errno == ELOOP) return {true, "", 0};  // a symbolic link
    return {true, "", errno};
  }
  Entry found{true, textOf(fd), 0};
  ::close(fd);
  return found;
}

LockHolder holderFrom(const Entry& found, int directory, const std::string& lockFile) {
  if (found.error != 0) {
    LockHolder holder;
    holder.kind = LockHolder::Kind::kUnreadable;
    holder.lockFile = lockFile;
    holder.unreadable = std::strerror(found.error);
    return holder;
  }
  LockFileOwner self = thisRun();
  return lockHolderOf(found.text, lockFile,
                      {std::move(self), now(), onLocalFileSystem(directory), lookAt});
}

// Moves a lock file left by an ended run out of the way: renamed aside first, so that of two runs
// that found it at once only one takes it, and removed only when what was moved is still the
// file that was judged. A newer lock file moved by mistake is put back. A lock file this user may
// not move (another user's in a directory with the sticky bit) is refused, saying so.
void removeEndedRunsFile(int directory, const std::string& judged, LockHolder holder) {
  const std::string aside = std::string(kLockFileName) + "." + std::to_string(::getpid());
  if (::renameat(directory, kLockFileName, directory, aside.c_str()) != 0) {
    const int error = errno;
    if (error == ENOENT) return;  // removed as this run looked: looked at afresh
    holder.notRemovable = std::strerror(error);
    struct stat st {};
    if (error == EPERM && ::fstatat(directory, kLockFileName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      holder.fileOwner = userName(st.st_uid);
    }
    throw DirectoryHeld(holder);
  }
  const Entry moved = readEntry(directory, aside.c_str());
  if (moved.exists && moved.error == 0 && moved.text == judged) {
    ::unlinkat(directory, aside.c_str(), 0);
    return;
  }
  if (::renameat2(directory, aside.c_str(), directory, kLockFileName, RENAME_NOREPLACE) != 0 &&
      (errno == EINVAL || errno == ENOSYS) &&
      ::faccessat(directory, kLockFileName, F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
    ::renameat(directory, aside.c_str(), directory, kLockFileName);
  }
}

// Writes the whole text to a file this run has just created; the close that follows hands it to
// the server on a share, so that a run on another node never reads half of it. The writing out
// to the disk is only started here: PosixLockFile::sync waits for it once the operator said yes.
void writeAll(int fd, const std::string& text, const std::string& name) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw OsError("write the lock file", name, errno);
    done += static_cast<std::size_t>(put);
  }
  // A hint: a file system that takes none (a share) writes it out on its own.
  [[maybe_unused]] const int started = ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

// Makes the file this run has just created readable by its run whatever the umask, so that the
// run can read it back at its end, find it its own and remove it. A share that keeps no modes of
// its own (SMB without Unix extensions) may refuse the change.
void makeReadable(int fd, const std::string& name) {
  if (::fchmod(fd, 0644) == 0) return;
  if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS) return;
  throw OsError("make the lock file readable", name, errno);
}

// Fills the file this run created, and removes it again when that fails.
void fill(int directory, int fd, const std::string& text, const std::string& name) {
  try {
    makeReadable(fd, name);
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
}

}  // namespace

std::unique_ptr<PosixLockFile> PosixLockFile::take(int directory, const std::string& path,
                                                   const LockFileSteps& steps) {
  // In an immutable or append-only directory no file can be replaced, so no run writes there
  // (the scan refuses its categories), and a lock file created there could never be removed.
  int flags = 0;
  if (::ioctl(directory, FS_IOC_GETFLAGS, &flags) == 0 &&
      (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0) {
    return nullptr;
  }
  const std::string name = shownName(path, kLockFileName);
  const std::string text = lockFileText(thisRun());
  // A few times round: the file there may go away, or be an ended run's, before it is created.
  for (int attempt = 0;; ++attempt) {
    int fd = steps.create ? steps.create()
                          : ::openat(directory, kLockFileName,
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      fill(directory, fd, text, name);
      return std::unique_ptr<PosixLockFile>(new PosixLockFile(directory, text, name));
    }
    const int error = errno;
    // Whatever the create said (over a share the loser of two creates may hear EPERM as often as
    // EEXIST), a lock file there now is another's: the run is never let on without a look at it.
    const Entry there = readEntry(directory, kLockFileName);
    if (!there.exists) {
      if (attempt < 3) continue;  // removed by its run as this one looked
      if (error == EACCES || error == EPERM || error == EROFS) return nullptr;
      if (error != EEXIST) throw OsError("create the lock file", name, error);
      LockHolder holder;
      holder.kind = LockHolder::Kind::kUnknownFile;
      holder.lockFile = name;
      throw DirectoryHeld(holder);
    }
    LockHolder holder = holderFrom(there, directory, name);
    if (!holder.ended() || attempt >= 3) throw DirectoryHeld(holder);
    if (steps.beforeMovingAside) steps.beforeMovingAside();
    removeEndedRunsFile(directory, there.text, holder);
  }
}

PosixLockFile::~PosixLockFile() {
  if (!removed_) remove();
}

std::optional<std::string> PosixLockFile::remove() {
  removed_ = true;
  const Entry found = readEntry(directory_, kLockFileName);
  if (!found.exists) return std::nullopt;
  if (found.error != 0) {
    return OsError("read the lock file", name_, found.error).what() +
           std::string(" and so left it there");
  }
  if (found.text != text_) return std::nullopt;
  if (::unlinkat(directory_, kLockFileName, 0) != 0 && errno != ENOENT) {
    return OsError("remove the lock file", name_, errno).what();
  }
  return std::nullopt;
}

void PosixLockFile::sync() {
  const int fd =
      ::openat(directory_, kLockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw OsError("open the lock file", name_, errno);
  const std::string text = textOf(fd);
  if (text != text_) {
    ::close(fd);
    throw DataError(name_,
                    "no longer holds what this run wrote in it: another program removed or "
                    "replaced it, and two runs could now convert at once; nothing was converted");
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    throw OsError("sync the lock file", name_, error);
  }
  ::close(fd);
}

std::optional<LockHolder> runningLockFileHolder(int directory, const std::string& path) {
  const Entry found = readEntry(directory, kLockFileName);
  if (!found.exists) return std::nullopt;
  LockHolder holder = holderFrom(found, directory, shownName(path, kLockFileName));
  if (!holder.running()) return std::nullopt;
  return holder;
}

}  // namespace grt
