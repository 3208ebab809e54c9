#include "platform/posix/share_check.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "platform/files.h"
#include "platform/paths.h"

namespace grt {

namespace {

// The types whose owners, modes, attributes and inode numbers are a local disk's.
bool knownLocal(long type) {
  switch (static_cast<unsigned long>(type)) {
    case 0xEF53:      // ext2, ext3, ext4
    case 0x58465342:  // xfs
    case 0x9123683E:  // btrfs
    case 0x01021994:  // tmpfs
    case 0x858458F6:  // ramfs
    case 0x794C7630:  // overlayfs
    case 0x2FC12FC1:  // zfs
    case 0xF2F52010:  // f2fs
    case 0x3153464A:  // jfs
    case 0x52654973:  // reiserfs
    case 0xCA451A4E:  // bcachefs
    case 0x3434:      // nilfs
      return true;
    default:
      return false;
  }
}

// The type the mount table gives the first mount whose id (`byId`) or device numbers ("8:1")
// are `wanted`; "" when none is found.
std::string mountTableType(bool byId, const std::string& wanted) {
  std::ifstream table("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    std::istringstream fields(line);
    std::string id, parent, numbers;
    fields >> id >> parent >> numbers;
    if ((byId ? id : numbers) != wanted) continue;
    const std::size_t separator = line.find(" - ");
    if (separator == std::string::npos) continue;
    std::istringstream rest(line.substr(separator + 3));
    std::string type;
    rest >> type;
    if (!type.empty()) return type;
  }
  return "";
}

// The type the mount table gives the file system of device `device`.
std::string mountedType(dev_t device) {
  return mountTableType(false, std::to_string(major(device)) + ":" + std::to_string(minor(device)));
}

std::string userName(uid_t user) {
  const struct passwd* entry = ::getpwuid(user);
  return entry != nullptr ? entry->pw_name : std::to_string(user);
}

std::string groupName(gid_t group) {
  const struct group* entry = ::getgrgid(group);
  return entry != nullptr ? entry->gr_name : std::to_string(group);
}

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

// Whether the lock file open at fd is this process's own: a run writes its process id in it.
bool namesThisProcess(int fd) {
  char text[4096];
  const ssize_t length = ::pread(fd, text, sizeof text, 0);
  if (length <= 0) return false;
  const std::string_view written(text, static_cast<std::size_t>(length));
  return written.find("\nprocess " + std::to_string(::getpid()) + "\n") != std::string_view::npos;
}

// Whether the share lets a file be given that owner, as the server decides and not this machine.
// Asked of the run's own lock file beside the category file, created by this run and held by it
// while the scan runs: never of a category file, which stays as it was, change time included,
// when the operator declines. The lock file is handed back to this run's user afterwards. Where
// the run made no lock file there, it converts nothing there either, and nothing is asked.
bool shareMayGiveOwner(const std::string& path, uid_t user, gid_t group) {
  int dir = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return true;
  int fd = ::openat(dir, kLockFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  ::close(dir);
  if (fd < 0) return true;
  bool may = true;
  struct stat lock {};
  // This run's file: a regular file with no other name that names this process. Its owner as
  // this machine sees it says nothing on a share that maps no users.
  if (::fstat(fd, &lock) == 0 && S_ISREG(lock.st_mode) && lock.st_nlink == 1 &&
      namesThisProcess(fd)) {
    if (::fchown(fd, user, group) != 0) {
      may = !(errno == EPERM || errno == EACCES);
    } else {
      [[maybe_unused]] const int handedBack = ::fchown(fd, lock.st_uid, lock.st_gid);
    }
  }
  ::close(fd);
  return may;
}

// The id of the mount that the descriptor's file lies on, from what the kernel keeps of it.
std::string mountIdOf(int fd) {
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
  for (std::string line; std::getline(info, line);) {
    if (line.rfind("mnt_id:", 0) != 0) continue;
    std::istringstream value(line.substr(7));
    std::string id;
    value >> id;
    return id;
  }
  return "";
}

// The errors a file system gives once its server, its connection or its disk no longer answers.
bool meansNoAnswer(int error) {
  switch (error) {
    case EIO:
    case ENOTCONN:
    case ESTALE:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNABORTED:
    case ECONNRESET:
    case EREMOTEIO:
      return true;
    default:
      return false;
  }
}

// The local file systems of knownLocal, by the names the mount table gives them.
bool knownLocalType(const std::string& type) {
  static constexpr std::string_view kLocal[] = {"ext2",  "ext3",    "ext4",     "xfs",   "btrfs",
                                                "tmpfs", "zfs",     "f2fs",     "jfs",   "reiserfs",
                                                "ramfs", "overlay", "bcachefs", "nilfs2"};
  for (std::string_view local : kLocal) {
    if (type == local) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> noLongerAnsweringAt(int fd, int errorNumber) {
  if (!meansNoAnswer(errorNumber)) return std::nullopt;
  const std::string type = mountTableType(true, mountIdOf(fd));
  if (!type.empty() && knownLocalType(type)) {
    return "the disk it lies on (" + type +
           ") no longer answers: the kernel's log (dmesg) says why";
  }
  return "it lies on " + (type.empty() ? std::string("a share") : "a " + type + " share") +
         " that no longer answers: check that its server is up and that it is still mounted "
         "(unmount it and mount it again)";
}

std::string shareTypeOf(const std::string& path) {
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) != 0 || knownLocal(fs.f_type)) return "";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  const std::string type = mountedType(st.st_dev);
  return type.empty() ? "unknown" : type;
}

std::optional<std::string> shareProblem(const std::string& path) {
  const std::string type = shareTypeOf(path);
  if (type.empty()) return std::nullopt;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;  // the scan's own open says why
  struct stat st {};
  std::optional<std::string> problem;
  const std::string share = "is on a " + type + " share";
  const std::string nothing = "; nothing was changed";
  if (::fstat(fd, &st) == 0) {
    if (!shareMayGiveOwner(path, st.st_uid, st.st_gid)) {
      const std::string user = userName(st.st_uid);
      problem = share + " whose login cannot give files to " + user + ":" + groupName(st.st_gid) +
                " (its owner); run the program on the server, or as " + user + nothing;
    } else if (::flistxattr(fd, nullptr, 0) < 0 && !unsupported(errno)) {
      const int error = errno;
      problem = share + " whose extended attributes cannot be read (" + std::strerror(error) +
                "); run the program on the server" + nothing;
    }
  }
  ::close(fd);
  return problem;
}

}  // namespace grt
