#pragma once

// Every directory a run may write in, locked before any card file in it is read: the current
// directory and each one a linked category file lies in. A file read before its directory is
// locked could be judged while another run, on this machine or another node, is still writing it.

#include <memory>
#include <string>
#include <vector>

#include "cards/category_scan.h"
#include "cards/direction.h"
#include "platform/files.h"

namespace grt {

class RunLocks {
 public:
  // `notes` gets a line for each lock file the run leaves behind as its locks end.
  RunLocks(Direction direction, std::vector<std::string>& notes)
      : direction_(direction), notes_(notes) {}
  RunLocks(const RunLocks&) = delete;
  RunLocks& operator=(const RunLocks&) = delete;
  // Ends every lock, the last taken first.
  ~RunLocks();

  // Locks the directory unless a lock of the same directory is held already; refuses, as
  // lockOrRefuse does, when another holds it. A directory replaced along its path since it was
  // opened is refused with the advice to stop the door.
  void lock(Directory& directory);

  // A lock that fails closed: where a category is to be converted, its directory must hold this
  // run's lock file, which every node sees. Where none could be made, the directory refuses files
  // to this user (or to this node's login on a share), and the conversion is refused with the
  // scan's words, a line for each category, before anything is drawn.
  void requireLockFiles(const ScanResult& scan);

  // Forces every lock file to stable storage; once the operator said yes, before the first change.
  void makeDurable();

 private:
  struct Held {
    FileIdentity directory;
    std::unique_ptr<DirectoryLock> lock;
  };
  const Held* find(const FileIdentity& directory) const;

  Direction direction_;
  std::vector<std::string>& notes_;
  std::vector<Held> held_;
};

}  // namespace grt
