#pragma once

// The lock file (kLockFileName) a run keeps in a directory beside the directory's flock. flock is
// kept by each machine for itself, and on a network share by each mount: the file is what the
// runs of every node see. It is created exclusively (O_CREAT | O_EXCL, which NFS, SMB and SFTP
// servers carry out themselves), so of two runs that create it at once one fails.

#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"

namespace grt {

class PosixLockFile {
 public:
  // Creates the lock file in `directory` (a descriptor; `path` names it in messages). A lock file
  // left by a run of this machine whose process no longer exists is taken over; any other is
  // left alone and DirectoryHeld thrown, naming what it says. Returns nullptr when this user may
  // create no file there: such a run writes nothing there either.
  static std::unique_ptr<PosixLockFile> take(int directory, const std::string& path);

  PosixLockFile(const PosixLockFile&) = delete;
  PosixLockFile& operator=(const PosixLockFile&) = delete;
  // Removes the file while it still holds what this run wrote.
  ~PosixLockFile();

 private:
  PosixLockFile(int directory, std::string text) : directory_(directory), text_(std::move(text)) {}

  int directory_;  // not owned: the lock that holds this closes it after dropping this
  std::string text_;
};

// Who the lock file in `directory` says holds it, when that is a running process of this machine;
// nullopt when there is no such file or it says anything else.
std::optional<LockHolder> runningLockFileHolder(int directory, const std::string& path);

}  // namespace grt
