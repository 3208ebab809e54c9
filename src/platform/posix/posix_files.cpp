#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <limits.h>
#include <linux/fs.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/buffered_text_file.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/record_positions.h"

namespace grt {

// A 32-bit system's build asks for 64-bit file information (see CMakeLists.txt): without it a
// large file or a large inode number makes stat fail with EOVERFLOW.
static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "file sizes and inode numbers are 64-bit");

namespace {

FileInfo infoOf(const struct stat& st) {
  FileInfo info;
  if (S_ISREG(st.st_mode)) {
    info.kind = FileInfo::Kind::kRegular;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = FileInfo::Kind::kDirectory;
  } else if (S_ISLNK(st.st_mode)) {
    info.kind = FileInfo::Kind::kLink;
  } else {
    info.kind = FileInfo::Kind::kOther;
  }
  info.size = static_cast<std::int64_t>(st.st_size);
  info.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.owner = {static_cast<std::uint32_t>(st.st_uid), static_cast<std::uint32_t>(st.st_gid)};
  info.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  info.modifiedNanoseconds =
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  return info;
}

// An open file descriptor that is closed when dropped, unless close() already did.
class Descriptor {
 public:
  Descriptor(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int fd() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  const std::string& name() const { return name_; }

  void close() {
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) throw OsError("close", name_, errno);
  }

  struct stat status() const {
    struct stat st {};
    if (fstat(fd_, &st) != 0) throw OsError("examine", name_, errno);
    return st;
  }

 private:
  int fd_;
  std::string name_;
};

// Opens an existing file for reading and refuses anything but a regular file (a directory
// would otherwise open and fail only at the first read). `entry` is taken in `directory` (a
// descriptor, or AT_FDCWD); `name` is how messages name it.
int openRegularForReading(int directory, const std::string& entry, const std::string& name,
                          int flags = 0) {
  // O_NONBLOCK keeps a named pipe from hanging the open; it means nothing for a regular file.
  int fd = ::openat(directory, entry.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | flags);
  if (fd < 0) throw OsError("open", name, errno);
  Descriptor file(fd, name);
  struct stat st = file.status();
  if (S_ISDIR(st.st_mode)) throw OsError("open", name, EISDIR);
  if (!S_ISREG(st.st_mode)) throw DataError(name, "is not a regular file");
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file.release();
}

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

// The names flistxattr gives, and then each one's value. A file system without extended
// attributes has none.
std::vector<ExtendedAttribute> attributesOf(int fd, const std::string& name) {
  std::vector<char> names;
  for (;;) {
    ssize_t length = ::flistxattr(fd, nullptr, 0);
    if (length < 0 && unsupported(errno)) return {};
    if (length < 0) throw OsError("list the extended attributes of", name, errno);
    names.resize(static_cast<std::size_t>(length));
    length = ::flistxattr(fd, names.data(), names.size());
    if (length < 0 && errno == ERANGE) continue;  // one was added in between
    if (length < 0) throw OsError("list the extended attributes of", name, errno);
    names.resize(static_cast<std::size_t>(length));
    break;
  }
  std::vector<ExtendedAttribute> attributes;
  for (std::size_t at = 0; at < names.size();) {
    ExtendedAttribute attribute;
    attribute.name = names.data() + at;
    at += attribute.name.size() + 1;
    for (;;) {
      ssize_t length = ::fgetxattr(fd, attribute.name.c_str(), nullptr, 0);
      if (length < 0 && errno == ENODATA) break;  // removed in between
      if (length < 0) {
        throw OsError("read the extended attribute '" + attribute.name + "' of", name, errno);
      }
      attribute.value.resize(static_cast<std::size_t>(length));
      length =
          ::fgetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size());
      if (length < 0 && errno == ERANGE) continue;
      if (length < 0) {
        throw OsError("read the extended attribute '" + attribute.name + "' of", name, errno);
      }
      attribute.value.resize(static_cast<std::size_t>(length));
      attributes.push_back(std::move(attribute));
      break;
    }
  }
  return attributes;
}

// The flags of an open file or directory; none where the file system keeps none.
FileFlags flagsOf(int fd, const std::string& name) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    if (errno == ENOTTY || errno == EINVAL || unsupported(errno)) return {};
    throw OsError("read the flags of", name, errno);
  }
  return {(flags & FS_IMMUTABLE_FL) != 0, (flags & FS_APPEND_FL) != 0};
}

// Records are small (a few hundred bytes) and the program walks its files front to back, so a
// system call per record would cost more than the work done on it. Reads fetch a buffer of whole
// records ahead; writes of consecutive records collect in a buffer that goes out in one call when
// it is full, before any read, size query, sync or close, and when the next write is not the one
// right behind it.
class PosixRecordFile : public RecordFile {
 public:
  PosixRecordFile(int fd, std::string name, int recordLength)
      : file_(fd, std::move(name)),
        recordLength_(recordLength),
        bufferLength_(std::max<std::size_t>(1, kRecordBufferBytes / recordLength) * recordLength) {}

  // A file dropped without close() (on a failure path) still gets what was written to it.
  ~PosixRecordFile() override {
    try {
      flushWrites();
    } catch (const OsError&) {
      // The failure that dropped the file is the one being reported.
    }
  }

  const std::string& name() const override { return file_.name(); }

  FileInfo info() override {
    flushWrites();
    return infoOf(file_.status());
  }

  void read(std::int32_t n, std::span<std::uint8_t> record) override {
    const off_t offset = recordOffset(name(), n, record.size(), recordLength_);
    flushWrites();
    if (offset < readStart_ || offset + recordLength_ > readStart_ + readLength()) {
      fillReadBuffer(n, offset);
    }
    if (offset + recordLength_ > readStart_ + readLength()) {
      throw endsBeforeRecord(name(), n, recordLength_);
    }
    std::memcpy(record.data(), readBuffer_.data() + (offset - readStart_), record.size());
  }

  void write(std::int32_t n, std::span<const std::uint8_t> record) override {
    const off_t offset = recordOffset(name(), n, record.size(), recordLength_);
    readLength_ = 0;  // what was read ahead may now be stale
    bool follows =
        !writeBuffer_.empty() && offset == writeStart_ + static_cast<off_t>(writeBuffer_.size());
    if (!follows || writeBuffer_.size() + record.size() > bufferLength_) {
      flushWrites();
      writeBuffer_.reserve(bufferLength_);
      writeStart_ = offset;
      writeFirstRecord_ = n;
    }
    writeBuffer_.insert(writeBuffer_.end(), record.begin(), record.end());
    if (writeBuffer_.size() >= bufferLength_) flushWrites();
  }

  void sync() override {
    flushWrites();
    if (::fsync(file_.fd()) != 0) throw OsError("sync", name(), errno);
  }

  void close() override {
    try {
      flushWrites();
    } catch (const OsError&) {
      writeBuffer_.clear();
      file_.close();
      throw;
    }
    file_.close();
  }

  std::vector<ExtendedAttribute> extendedAttributes() override {
    return attributesOf(file_.fd(), name());
  }

  std::unique_ptr<RecordFile> withRecordLength(int recordLength) override {
    flushWrites();
    const int fd = ::fcntl(file_.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) throw OsError("open", name(), errno);
    return std::make_unique<PosixRecordFile>(fd, name(), recordLength);
  }

  FileFlags flags() override { return flagsOf(file_.fd(), name()); }

  // As cp --preserve=all: the attributes after the owner, the ACL among them, and the mode again
  // last, which on a file with an ACL sets the mask from the group bits, as the old file had them.
  void setExtendedAttributes(const std::vector<ExtendedAttribute>& attributes) override {
    if (attributes.empty()) return;
    flushWrites();
    const mode_t permissions = file_.status().st_mode & 07777;
    for (const ExtendedAttribute& attribute : attributes) {
      if (::fsetxattr(file_.fd(), attribute.name.c_str(), attribute.value.data(),
                      attribute.value.size(), 0) != 0) {
        throw OsError("set the extended attribute '" + attribute.name + "' of", name(), errno);
      }
    }
    if (::fchmod(file_.fd(), permissions) != 0) {
      throw OsError("set the permissions of", name(), errno);
    }
  }

 private:
  off_t readLength() const { return static_cast<off_t>(readLength_); }

  // Reads as many whole records as the buffer holds, from record n on, stopping early only at
  // the end of the file.
  void fillReadBuffer(std::int32_t n, off_t offset) {
    readBuffer_.resize(bufferLength_);  // allocated once, on the first read
    readLength_ = 0;
    std::size_t done = 0;
    while (done < bufferLength_) {
      ssize_t got = ::pread(file_.fd(), readBuffer_.data() + done, bufferLength_ - done,
                            offset + static_cast<off_t>(done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        throw OsError("read", name(), errno, atRecord(n));
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    readLength_ = done;
    readStart_ = offset;
  }

  // The buffered records go out as one write; an error names the first of them.
  void flushWrites() {
    std::size_t done = 0;
    while (done < writeBuffer_.size()) {
      ssize_t put = ::pwrite(file_.fd(), writeBuffer_.data() + done, writeBuffer_.size() - done,
                             writeStart_ + static_cast<off_t>(done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        int error = errno;
        writeBuffer_.clear();
        throw OsError("write", name(), error, atRecord(writeFirstRecord_));
      }
      done += static_cast<std::size_t>(put);
    }
    writeBuffer_.clear();
  }

  Descriptor file_;
  int recordLength_;
  std::size_t bufferLength_;  // a whole number of records
  std::vector<std::uint8_t> readBuffer_;
  std::size_t readLength_ = 0;  // how much of readBuffer_ holds the file's bytes
  off_t readStart_ = 0;
  std::vector<std::uint8_t> writeBuffer_;
  off_t writeStart_ = 0;
  std::int32_t writeFirstRecord_ = 0;
};

// "nobody:nogroup"; the numbers where the system has no names for them.
std::string ownerText(FileOwner owner) {
  const struct passwd* user = ::getpwuid(static_cast<uid_t>(owner.user));
  std::string text = user != nullptr ? user->pw_name : std::to_string(owner.user);
  const struct group* group = ::getgrgid(static_cast<gid_t>(owner.group));
  return text + ":" + (group != nullptr ? group->gr_name : std::to_string(owner.group));
}

std::unique_ptr<RecordFile> createIn(int directory, const std::string& entry,
                                     const std::string& name, int recordLength,
                                     std::uint32_t permissions, FileOwner owner) {
  int fd =
      ::openat(directory, entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw OsError("create", name, errno);
  auto file = std::make_unique<PosixRecordFile>(fd, name, recordLength);
  // Run by root (through sudo, say), the new file would belong to root and the door, running as
  // its own user, could no longer read its cards. The owner goes first: chown clears the set-id
  // bits that the permissions below may set again.
  if (file->info().owner != owner &&
      ::fchown(fd, static_cast<uid_t>(owner.user), static_cast<gid_t>(owner.group)) != 0) {
    throw OsError("set the owner of", name, errno, "to " + ownerText(owner));
  }
  // The umask must not narrow the category file's permissions, so they are set explicitly.
  if (::fchmod(fd, static_cast<mode_t>(permissions & 07777)) != 0) {
    throw OsError("set the permissions of", name, errno);
  }
  return file;
}

class PosixTextFile : public BufferedTextFile {
 public:
  PosixTextFile(int fd, std::string name) : file_(fd, std::move(name)) {}

  const std::string& name() const override { return file_.name(); }
  void close() override { file_.close(); }

 private:
  std::size_t readSome(std::span<std::uint8_t> buffer) override {
    for (;;) {
      ssize_t got = ::read(file_.fd(), buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw OsError("read", name(), errno);
      return static_cast<std::size_t>(got);
    }
  }

  Descriptor file_;
};

}  // namespace

std::unique_ptr<RecordFile> PosixFileSystem::openRecordFile(const std::string& name,
                                                            int recordLength) {
  return std::make_unique<PosixRecordFile>(openRegularForReading(AT_FDCWD, name, name), name,
                                           recordLength);
}

std::unique_ptr<TextFile> PosixFileSystem::openTextFile(const std::string& name) {
  return std::make_unique<PosixTextFile>(openRegularForReading(AT_FDCWD, name, name), name);
}

bool PosixFileSystem::exists(const std::string& name) {
  struct stat st {};
  return ::lstat(name.c_str(), &st) == 0;
}

FileInfo PosixFileSystem::examine(const std::string& name) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) throw OsError("examine", name, errno);
  return infoOf(st);
}

std::string PosixFileSystem::resolveLink(const std::string& name) {
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) == nullptr) {
    throw OsError("follow the symbolic link", name, errno);
  }
  return resolved;
}

namespace {

// flock on the directory itself: every process that opens the directory shares it, nothing is
// added to the directory, and the lock goes away with the process however it ends.
class PosixDirectoryLock : public DirectoryLock {
 public:
  explicit PosixDirectoryLock(int fd) : fd_(fd) {}
  PosixDirectoryLock(const PosixDirectoryLock&) = delete;
  PosixDirectoryLock& operator=(const PosixDirectoryLock&) = delete;
  ~PosixDirectoryLock() override {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<DirectoryLock> PosixFileSystem::lockDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw OsError("open the directory", directory, errno);
  Descriptor dir(fd, directory);
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return nullptr;
    // A file system without locks (some network file systems): the checks before each rename
    // still keep a second run from replacing a file with the wrong cards.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) {
      return std::make_unique<PosixDirectoryLock>(-1);
    }
    throw OsError("lock the directory", directory, errno);
  }
  return std::make_unique<PosixDirectoryLock>(dir.release());
}

std::optional<std::string> PosixFileSystem::replacementProblem(const std::string& /*path*/) {
  return std::nullopt;
}

namespace {

class PosixDirectory : public Directory {
 public:
  PosixDirectory(int fd, std::string path) : dir_(fd, std::move(path)) {}

  const std::string& path() const override { return dir_.name(); }
  FileInfo info() override { return infoOf(dir_.status()); }

  bool exists(const std::string& entry) override {
    struct stat st {};
    return ::fstatat(dir_.fd(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

  FileInfo examine(const std::string& entry) override {
    struct stat st {};
    if (::fstatat(dir_.fd(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      throw OsError("examine", nameOf(entry), errno);
    }
    return infoOf(st);
  }

  FileFlags flags(const std::string& entry) override {
    if (entry == ".") return flagsOf(dir_.fd(), path());
    int fd = ::openat(dir_.fd(), entry.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) throw OsError("open", nameOf(entry), errno);
    Descriptor file(fd, nameOf(entry));
    return flagsOf(fd, file.name());
  }

  std::unique_ptr<RecordFile> openRecordFile(const std::string& entry, int recordLength) override {
    const std::string name = nameOf(entry);
    return std::make_unique<PosixRecordFile>(
        openRegularForReading(dir_.fd(), entry, name, O_NOFOLLOW), name, recordLength);
  }

  std::unique_ptr<RecordFile> createRecordFile(const std::string& entry, int recordLength,
                                               std::uint32_t permissions,
                                               FileOwner owner) override {
    return createIn(dir_.fd(), entry, nameOf(entry), recordLength, permissions, owner);
  }

  void remove(const std::string& entry) override {
    if (::unlinkat(dir_.fd(), entry.c_str(), 0) != 0) {
      throw OsError("remove", nameOf(entry), errno);
    }
  }

  void rename(const std::string& from, const std::string& to) override {
    if (::renameat(dir_.fd(), from.c_str(), dir_.fd(), to.c_str()) != 0) {
      throw OsError("rename", nameOf(from), errno, "to '" + nameOf(to) + "'");
    }
  }

  void sync() override {
    if (::fsync(dir_.fd()) != 0) throw OsError("sync the directory", path(), errno);
  }

  bool canCreateFiles() override {
    return ::faccessat(dir_.fd(), ".", W_OK | X_OK, AT_EACCESS) == 0;
  }

  bool canRemove(const std::string& entry) override {
    const uid_t user = ::geteuid();
    const struct stat directory = dir_.status();
    if (user == 0 || (directory.st_mode & S_ISVTX) == 0 || directory.st_uid == user) return true;
    struct stat st {};
    if (::fstatat(dir_.fd(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return true;
    return st.st_uid == user;
  }

 private:
  Descriptor dir_;
};

}  // namespace

std::shared_ptr<Directory> PosixFileSystem::openDirectory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw OsError("open the directory", directory, errno);
  return std::make_shared<PosixDirectory>(fd, directory);
}

bool PosixFileSystem::canSetAttribute(const std::string& name) {
  // Root may set any; another user those of a file it owns in the user's namespace, its ACL and
  // its security label (as far as the security policy allows, which only the setting tells).
  if (::geteuid() == 0) return true;
  return name.starts_with("user.") || name == "system.posix_acl_access" ||
         name == "security.selinux";
}

bool PosixFileSystem::canGiveOwner(FileOwner owner) {
  uid_t user = ::geteuid();
  if (user == 0) return true;
  if (owner.user != user) return false;
  if (owner.group == ::getegid()) return true;
  int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  count = ::getgroups(count, groups.data());
  return std::find(groups.begin(), groups.begin() + std::max(count, 0),
                   static_cast<gid_t>(owner.group)) != groups.begin() + std::max(count, 0);
}

std::string PosixFileSystem::ownerName(FileOwner owner) { return ownerText(owner); }

std::vector<std::string> PosixFileSystem::listDirectory(const std::string& directory) {
  const std::string shown = directory.empty() ? "." : directory;
  DIR* dir = ::opendir(shown.c_str());
  if (dir == nullptr) throw OsError("open the directory", shown, errno);
  std::vector<std::string> names;
  int error = 0;
  for (;;) {
    errno = 0;  // readdir tells the end from a failure only by errno
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  if (error != 0) throw OsError("read the directory", shown, error);
  return names;
}

std::string_view pathSeparators() { return "/"; }

std::size_t pathRootLength(std::string_view path) { return path.starts_with('/') ? 1 : 0; }

}  // namespace grt
