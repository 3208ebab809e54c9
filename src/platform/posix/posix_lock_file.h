#pragma once

// The lock file (kLockFileName) a run keeps in a directory beside the directory's flock. flock is
// kept by each machine for itself, and on a network share by each mount: the file is what the
// runs of every node see. It is created exclusively (O_CREAT | O_EXCL, which NFS, SMB and SFTP
// servers carry out themselves), so of two runs that create it at once one fails.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"

namespace grt {

// Where a test steps into the taking of a lock file: an injected failure of the create, and
// another run's step between the judging of a lock file found and its moving aside.
struct LockFileSteps {
  // Stands for the exclusive create: a descriptor, or -1 with errno set.
  std::function<int()> create;
  std::function<void()> beforeMovingAside;
};

class PosixLockFile {
 public:
  // Creates the lock file in `directory` (a descriptor; `path` names it in messages). A lock file
  // whose run provably ended is taken over: one of this machine, boot and process id space whose
  // process is gone or started at another time, or one of an earlier boot of this machine on a
  // local file system. Any other is left alone and DirectoryHeld thrown, naming what it says. When
  // the create fails in any other way and no lock file is there after all, returns nullptr where
  // this user may create no file there (such a run writes nothing there either), and throws
  // otherwise.
  static std::unique_ptr<PosixLockFile> take(int directory, const std::string& path,
                                             const LockFileSteps& steps = {});

  PosixLockFile(const PosixLockFile&) = delete;
  PosixLockFile& operator=(const PosixLockFile&) = delete;
  // Removes the file while it still holds what this run wrote, unless remove() did.
  ~PosixLockFile();

  // Removes the file now while it still holds what this run wrote. When it is still there and
  // may be this run's, but could not be read or removed (a share gone dead), says so, naming it
  // and the system's reason; nullopt when it is gone, or is no longer this run's.
  std::optional<std::string> remove();

  // Forces the file, still holding what this run wrote, to stable storage (the server's, on a
  // share). Taking the lock only starts the writing out: a run that is declined never waits for
  // it. Throws OsError when the file cannot be synced, and DataError when it is no longer this
  // run's.
  void sync();

 private:
  PosixLockFile(int directory, std::string text, std::string name)
      : directory_(directory), text_(std::move(text)), name_(std::move(name)) {}

  int directory_;  // not owned: the lock that holds this closes it after dropping this
  std::string text_;
  std::string name_;  // as messages name it
  bool removed_ = false;
};

// Who the lock file in `directory` says holds it, when that is a running process of this machine,
// boot and process id space; nullopt when there is no such file or it says anything else.
std::optional<LockHolder> runningLockFileHolder(int directory, const std::string& path);

}  // namespace grt
