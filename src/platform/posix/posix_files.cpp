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
#include <optional>
#include <vector>

#include "platform/buffered_record_file.h"
#include "platform/buffered_text_file.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/posix/fresh_status.h"
#include "platform/posix/posix_lock_file.h"
#include "platform/posix/share_check.h"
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
    if (freshStatus(fd_, "", AT_EMPTY_PATH, st) != 0) throw OsError("examine", name_, errno);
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
  // The status flags F_SETFL sets are the ones given to this open, less O_NONBLOCK: no round
  // trip through F_GETFL is needed to know them.
  ::fcntl(fd, F_SETFL, flags & (O_APPEND | O_NOATIME | O_DIRECT | O_ASYNC));
  return file.release();
}

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

// The extended attribute that holds a file's access ACL.
constexpr const char* kAccessAcl = "system.posix_acl_access";

// The names flistxattr gives, and then each one's value. A file system without extended
// attributes has none.
std::vector<ExtendedAttribute> attributesOf(int fd, const std::string& name) {
  std::vector<char> names;
  for (;;) {
    ssize_t length = ::flistxattr(fd, nullptr, 0);
    if (length < 0 && unsupported(errno)) return {};
    if (length < 0) throw OsError("list the extended attributes of", name, errno);
    if (length == 0) return {};  // none: no list to read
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

// Each kept flag and the inode flag it stands for.
constexpr struct {
  KeptFlag kept;
  int inode;
} kKeptInodeFlags[] = {
    {kNoDump, FS_NODUMP_FL},        {kNoAccessTime, FS_NOATIME_FL}, {kSynchronous, FS_SYNC_FL},
    {kCompressed, FS_COMPR_FL},     {kNotCompressed, FS_NOCOMP_FL}, {kNoCopyOnWrite, FS_NOCOW_FL},
    {kSecureDeletion, FS_SECRM_FL}, {kUndeletable, FS_UNRM_FL},     {kNoTailMerging, FS_NOTAIL_FL},
};

std::uint32_t keptOf(int inodeFlags) {
  std::uint32_t kept = 0;
  for (const auto& [flag, inode] : kKeptInodeFlags) {
    if ((inodeFlags & inode) != 0) kept |= flag;
  }
  return kept;
}

// The inode flags of an open file or directory, or nullopt where the file system keeps none.
std::optional<int> inodeFlagsOf(int fd, const std::string& name) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    if (errno == ENOTTY || errno == EINVAL || unsupported(errno)) return std::nullopt;
    throw OsError("read the flags of", name, errno);
  }
  return flags;
}

// The flags of an open file or directory; none where the file system keeps none.
FileFlags flagsOf(int fd, const std::string& name) {
  const int flags = inodeFlagsOf(fd, name).value_or(0);
  return {(flags & FS_IMMUTABLE_FL) != 0, (flags & FS_APPEND_FL) != 0, keptOf(flags)};
}

// " dA" for messages; nothing for no flag.
std::string lettersAfterBlank(std::uint32_t kept) {
  return kept == 0 ? "" : " " + keptFlagLetters(kept);
}

// Gives the open file exactly the kept flags `kept`, its other flags as they are, and reads them
// back: a file system may drop a flag it does not keep without a word (ext4 drops no-compression,
// btrfs no-copy-on-write on a file that holds data). Nothing is set when the file has them
// already, so a file system without flags is no failure where nothing is to be carried.
// `operation` and `name` say what is done in messages: "set the flags dA of", "cat1.dat".
void giveKeptFlags(int fd, const std::string& operation, const std::string& name,
                   std::uint32_t kept) {
  const std::optional<int> now = inodeFlagsOf(fd, name);
  if (keptOf(now.value_or(0)) == kept) return;
  if (!now) throw OsError(operation, name, EOPNOTSUPP);
  int flags = *now;
  for (const auto& [flag, inode] : kKeptInodeFlags) {
    flags = (kept & flag) != 0 ? flags | inode : flags & ~inode;
  }
  if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
    const int error = errno;
    throw OsError(operation, name, error);
  }
  const std::uint32_t given = keptOf(inodeFlagsOf(fd, name).value_or(0));
  if (given != kept) {
    throw OsError(operation, name, EOPNOTSUPP, "",
                  "the file system does not keep " + keptFlagLetters(given ^ kept));
  }
}

// The records are buffered as on every system (buffered_record_file.h); what is POSIX's own is
// pread, pwrite and fsync, and the attributes, the flags and the permissions the file is given.
class PosixRecordFile : public BufferedRecordFile {
 public:
  PosixRecordFile(int fd, std::string name, int recordLength)
      : BufferedRecordFile(recordLength), file_(fd, std::move(name)) {}

  ~PosixRecordFile() override { flushBeforeDrop(); }

  const std::string& name() const override { return file_.name(); }

  FileInfo info() override {
    flushWrites();
    return infoOf(file_.status());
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

  void setKeptFlags(std::uint32_t kept) override {
    flushWrites();
    giveKeptFlags(file_.fd(), "set the flags" + lettersAfterBlank(kept) + " of", name(), kept);
  }

  // The permission bits setExtendedAttributes gives the file last; a file created here gets
  // them only then.
  void givePermissionsLast(mode_t permissions) { permissions_ = permissions; }

  // As cp --preserve=all: the attributes after the owner, the ACL among them, and the mode
  // last, which on a file with an ACL sets the mask from the group bits, as the old file had them.
  // Until then a new file is its owner's to write (0600), which setting a user.* attribute needs.
  // An attribute the new file already has, with the same value (a label the directory gave it),
  // is not set again.
  void setExtendedAttributes(const std::vector<ExtendedAttribute>& attributes) override {
    flushWrites();
    const mode_t permissions = permissions_.value_or(file_.status().st_mode & 07777);
    bool ownAcl = false;
    for (const ExtendedAttribute& attribute : attributes) {
      ownAcl = ownAcl || attribute.name == kAccessAcl;
      if (hasAttribute(attribute)) continue;
      if (::fsetxattr(file_.fd(), attribute.name.c_str(), attribute.value.data(),
                      attribute.value.size(), 0) != 0) {
        const int error = errno;
        throw OsError("set the extended attribute '" + attribute.name + "' of", name(), error);
      }
    }
    // A directory with a default ACL gives every file created in it that ACL: the old file's
    // rights are only kept when the new file carries no ACL the old one did not.
    if (!ownAcl && ::fremovexattr(file_.fd(), kAccessAcl) != 0) {
      const int error = errno;
      if (error != ENODATA && !unsupported(error)) {
        throw OsError("remove the inherited ACL of", name(), error);
      }
    }
    // Only a mode the file lacks is set: a share may refuse even to set the mode it has.
    if ((file_.status().st_mode & 07777) != permissions && ::fchmod(file_.fd(), permissions) != 0) {
      const int error = errno;
      throw OsError("set the permissions of", name(), error);
    }
  }

 private:
  bool hasAttribute(const ExtendedAttribute& attribute) const {
    std::vector<std::uint8_t> value(attribute.value.size() + 1);
    ssize_t length = ::fgetxattr(file_.fd(), attribute.name.c_str(), value.data(), value.size());
    return length >= 0 && static_cast<std::size_t>(length) == attribute.value.size() &&
           std::equal(attribute.value.begin(), attribute.value.end(), value.begin());
  }

  std::size_t readAt(std::int64_t offset, std::span<std::uint8_t> bytes,
                     std::int32_t record) override {
    for (;;) {
      const ssize_t got = ::pread(file_.fd(), bytes.data(), bytes.size(), offset);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        const int error = errno;
        throw OsError("read", name(), error, atRecord(record));
      }
      return static_cast<std::size_t>(got);
    }
  }

  std::size_t writeAt(std::int64_t offset, std::span<const std::uint8_t> bytes,
                      std::int32_t record) override {
    for (;;) {
      const ssize_t put = ::pwrite(file_.fd(), bytes.data(), bytes.size(), offset);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) {
        const int error = errno;
        throw OsError("write", name(), error, atRecord(record));
      }
      return static_cast<std::size_t>(put);
    }
  }

  void syncWritten() override {
    if (::fsync(file_.fd()) != 0) throw OsError("sync", name(), errno);
  }

  void closeFile() override { file_.close(); }

  Descriptor file_;
  std::optional<mode_t> permissions_;
};

// "nobody:nogroup"; the numbers where the system has no names for them.
std::string ownerText(FileOwner owner) {
  const struct passwd* user = ::getpwuid(static_cast<uid_t>(owner.user));
  std::string text = user != nullptr ? user->pw_name : std::to_string(owner.user);
  const struct group* group = ::getgrgid(static_cast<gid_t>(owner.group));
  return text + ":" + (group != nullptr ? group->gr_name : std::to_string(owner.group));
}

void giveOwnerAndPermissions(PosixRecordFile& file, int fd, const std::string& name,
                             std::uint32_t permissions, FileOwner owner);

std::unique_ptr<RecordFile> createIn(int directory, const std::string& entry,
                                     const std::string& name, int recordLength,
                                     std::uint32_t permissions, FileOwner owner) {
  int fd =
      ::openat(directory, entry.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    throw OsError("create", name, error);
  }
  auto file = std::make_unique<PosixRecordFile>(fd, name, recordLength);
  try {
    giveOwnerAndPermissions(*file, fd, name, permissions, owner);
  } catch (const OsError&) {
    // The file this call created goes again, while the name is still that file's.
    struct stat created {};
    struct stat named {};
    if (::fstat(fd, &created) == 0 &&
        ::fstatat(directory, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        created.st_dev == named.st_dev && created.st_ino == named.st_ino) {
      ::unlinkat(directory, entry.c_str(), 0);
    }
    throw;
  }
  return file;
}

void giveOwnerAndPermissions(PosixRecordFile& file, int fd, const std::string& name,
                             std::uint32_t permissions, FileOwner owner) {
  // Run by root (through sudo, say), the new file would belong to root and the door, running as
  // its own user, could no longer read its cards. The owner goes first: chown clears the set-id
  // bits that the permissions below may set again. Only what the new file lacks is set: a share
  // may refuse to set even what a file already has.
  if (file.info().owner != owner &&
      ::fchown(fd, static_cast<uid_t>(owner.user), static_cast<gid_t>(owner.group)) != 0) {
    const int error = errno;  // before the lookup of the names, which may change errno
    throw OsError("set the owner of", name, error, "to " + ownerText(owner));
  }
  // The owner's alone while it is written, whatever the umask: the category file's permissions
  // (a read-only file's too) come last, after the attributes, and the umask must not narrow them.
  if (file.info().permissions != (S_IRUSR | S_IWUSR) && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
    const int error = errno;
    throw OsError("set the permissions of", name, error);
  }
  file.givePermissionsLast(static_cast<mode_t>(permissions & 07777));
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

// The parts of a path between its slashes, empty ones and "." left out.
std::vector<std::string> partsOf(const std::string& path) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = std::min(path.find('/', at), path.size());
    std::string part = path.substr(at, end - at);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    at = end + 1;
  }
  return parts;
}

// The path one level up from `done`, a path without links: dropping its last part is then the
// same as following "..".
std::string parentOf(const std::string& done) {
  if (done.empty()) return "..";
  if (done == "/") return "/";
  if (done == ".." || done.ends_with("/..")) return done + "/..";
  const std::size_t slash = done.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : done.substr(0, slash);
}

// How many links one path may pass through, as the kernel allows.
constexpr int kMostLinksFollowed = 40;

}  // namespace

// Follows the name one part at a time, as the kernel does, so that every link on the way is
// seen, those that lead to directories included: realpath would follow them all unseen.
std::vector<LinkOnTheWay> PosixFileSystem::foreignLinks(const std::string& name) {
  const std::string operation = "follow the symbolic link";
  const uid_t user = ::geteuid();
  std::vector<LinkOnTheWay> foreign;
  std::vector<std::string> rest = partsOf(name);  // still to follow, the next one last
  std::reverse(rest.begin(), rest.end());
  std::string done = name.starts_with('/') ? "/" : "";  // followed so far; empty: "."
  int followed = 0;
  while (!rest.empty()) {
    const std::string part = std::move(rest.back());
    rest.pop_back();
    if (part == "..") {
      done = parentOf(done);
      continue;
    }
    const std::string path = done.empty() ? part : pathInDirectory(done, part);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw OsError(operation, name, errno);
    if (!S_ISLNK(st.st_mode)) {
      done = path;
      continue;
    }
    if (++followed > kMostLinksFollowed) throw OsError(operation, name, ELOOP);
    if (st.st_uid != 0 && st.st_uid != user) {
      foreign.push_back(
          {path, {static_cast<std::uint32_t>(st.st_uid), static_cast<std::uint32_t>(st.st_gid)}});
    }
    std::vector<char> target(static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 1);
    for (;;) {
      const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
      if (length < 0) throw OsError(operation, name, errno);
      if (static_cast<std::size_t>(length) < target.size()) {
        target.resize(static_cast<std::size_t>(length));
        break;
      }
      target.resize(target.size() * 2);  // changed since it was examined
    }
    const std::string to(target.begin(), target.end());
    if (to.empty()) throw OsError(operation, name, ENOENT);
    if (to.starts_with('/')) {
      // One byte put in rather than a literal assigned, which g++ 12 at -O3 takes for an overlap.
      done.clear();
      done.push_back('/');
    }
    std::vector<std::string> more = partsOf(to);
    rest.insert(rest.end(), more.rbegin(), more.rend());
  }
  return foreign;
}

namespace {

// flock on the directory itself: every process of this machine that opens the directory shares
// it, and it goes away with the process however it ends. Beside it the lock file, which the runs
// of other machines see (posix_lock_file.h); it goes first, while the flock still keeps this
// machine's other runs from taking it.
class PosixDirectoryLock : public DirectoryLock {
 public:
  explicit PosixDirectoryLock(int fd) : fd_(fd) {}
  PosixDirectoryLock(const PosixDirectoryLock&) = delete;
  PosixDirectoryLock& operator=(const PosixDirectoryLock&) = delete;
  ~PosixDirectoryLock() override {
    lockFile_.reset();
    if (fd_ >= 0) ::close(fd_);
  }

  void keep(std::unique_ptr<PosixLockFile> lockFile) { lockFile_ = std::move(lockFile); }
  bool holdsLockFile() const override { return lockFile_ != nullptr; }
  void makeDurable() override {
    if (lockFile_) lockFile_->sync();
  }
  // The lock file goes first, while the flock still keeps this machine's other runs out.
  std::optional<std::string> release() override {
    std::optional<std::string> left = lockFile_ ? lockFile_->remove() : std::nullopt;
    lockFile_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return left;
  }

 private:
  int fd_;
  std::unique_ptr<PosixLockFile> lockFile_;
};

}  // namespace

namespace {

// Something is mounted on the file (mount --bind): renaming over it fails with "Device or resource
// busy" however often it is tried. The kernel says so itself since Linux 5.8; before, the file
// lies on another device than its directory.
bool isMountPoint(const std::string& path) {
  struct statx file {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &file) == 0 &&
      (file.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
    return (file.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  }
  struct stat st {};
  struct stat directory {};
  return ::lstat(path.c_str(), &st) == 0 && ::stat(directoryOf(path).c_str(), &directory) == 0 &&
         st.st_dev != directory.st_dev;
}

}  // namespace

// What else is checked here, what a file carries, is checked by the scan through canGiveOwner,
// canSetAttribute and Directory::flags, and kept by the replacement.
std::optional<std::string> PosixFileSystem::replacementProblem(const std::string& path) {
  if (isMountPoint(path)) {
    // Named as it lies: for a category file that is a link, the file it leads to.
    return "cannot be replaced: '" + path +
           "' is a mount point, another file mounted on it (with mount --bind, say), and nothing "
           "can be renamed over a mount point; unmount it (umount " +
           path + ") and run the program again";
  }
  return shareProblem(path);
}

namespace {

class PosixDirectory : public Directory {
 public:
  PosixDirectory(int fd, std::string path) : dir_(fd, std::move(path)) {}

  const std::string& path() const override { return dir_.name(); }
  FileInfo info() override { return infoOf(dir_.status()); }
  std::optional<std::string> noLongerAnswering(int errorNumber) override {
    return noLongerAnsweringAt(dir_.fd(), errorNumber);
  }

  bool exists(const std::string& entry) override {
    struct stat st {};
    return ::fstatat(dir_.fd(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  }

  FileInfo examine(const std::string& entry) override {
    struct stat st {};
    if (freshStatus(dir_.fd(), entry.c_str(), AT_SYMLINK_NOFOLLOW, st) != 0) {
      const int error = errno;
      throw OsError("examine", nameOf(entry), error);
    }
    return infoOf(st);
  }

  FileFlags flags(const std::string& entry) override {
    if (entry == ".") return flagsOf(dir_.fd(), path());
    int fd = ::openat(dir_.fd(), entry.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
      const int error = errno;
      throw OsError("open", nameOf(entry), error);
    }
    Descriptor file(fd, nameOf(entry));
    return flagsOf(fd, file.name());
  }

  // The file asked is made with O_TMPFILE: it has no name, and goes with its descriptor. A file
  // system that makes no such files (a share, an older overlayfs) is not asked; there a flag it
  // refuses stops the conversion of the file after the question, with the file as it was.
  void probeKeptFlags(std::uint32_t kept) override {
    const int fd = ::openat(dir_.fd(), ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int error = errno;
      if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT) return;
      throw OsError("create a file to try the flags" + lettersAfterBlank(kept) + " on in", path(),
                    error);
    }
    Descriptor probe(fd, path());
    giveKeptFlags(fd, "give the flags" + lettersAfterBlank(kept) + " to a new file in", path(),
                  kept);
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
      const int error = errno;
      throw OsError("remove", nameOf(entry), error);
    }
  }

  void rename(const std::string& from, const std::string& to) override {
    if (::renameat(dir_.fd(), from.c_str(), dir_.fd(), to.c_str()) != 0) {
      const int error = errno;
      throw OsError("rename", nameOf(from), error, "to '" + nameOf(to) + "'");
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

  // The lock is taken on an open of its own of this directory, reached through this handle by
  // "." and not by its path: it lasts as long as the lock, whatever becomes of this handle, and
  // the lock file is created and removed in it as this handle's entries are.
  std::unique_ptr<DirectoryLock> lock() override {
    const int fd = ::openat(dir_.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw OsError("open the directory", path(), errno);
    auto lock = std::make_unique<PosixDirectoryLock>(fd);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EWOULDBLOCK) {
        // Any user who can open the directory can hold its flock: it is a run only when the lock
        // file says so.
        if (std::optional<LockHolder> run = runningLockFileHolder(fd, path())) {
          throw DirectoryHeld(*run);
        }
        throw DirectoryHeld(LockHolder{});
      }
      // A file system without locks (some network file systems): the lock file alone keeps the
      // runs apart.
      if (error == ENOLCK || error == EOPNOTSUPP || error == EINVAL) break;
      throw OsError("lock the directory", path(), error);
    }
    lock->keep(PosixLockFile::take(fd, path()));
    return lock;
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

bool PosixFileSystem::canGiveUser(std::uint32_t user) {
  return ::geteuid() == 0 || ::geteuid() == static_cast<uid_t>(user);
}

std::string PosixFileSystem::ownerName(FileOwner owner) { return ownerText(owner); }

std::string PosixFileSystem::currentDirectory() {
  // getcwd with no buffer allocates one as long as the path needs (glibc).
  char* path = ::getcwd(nullptr, 0);
  if (path == nullptr) return ".";
  std::string name = path;
  ::free(path);
  return name;
}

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
