#include "run/directory_lock.h"

#include <stdexcept>

#include "platform/errors.h"
#include "platform/lock_file_text.h"
#include "platform/paths.h"
#include "text/message_text.h"

namespace grt {

namespace {

std::string directoryText(const std::string& directory) {
  return directory == "." ? std::string("this directory") : "'" + directory + "'";
}

std::string bothPrograms() {
  return std::string(programName(Direction::kUpgrade)) + " or " +
         programName(Direction::kDowngrade);
}

}  // namespace

std::string heldMessage(const LockHolder& holder, const std::string& directory,
                        Direction direction) {
  const std::string where = directoryText(directory);
  const std::string removeByHand = "once no " + bothPrograms() +
                                   " is running on any node, remove '" + holder.lockFile +
                                   "' by hand and run " + programName(direction) + " again";
  switch (holder.kind) {
    case LockHolder::Kind::kLocalLock:
      return "another process of this machine holds the lock of " + where + " (a run of " +
             bothPrograms() + ", or a program of any user who can open the directory); " +
             "nothing was changed";
    case LockHolder::Kind::kHeldOpen:
      return "another process holds '" + holder.lockFile + "' open (a run of " + bothPrograms() +
             " on this machine or on another node of the share, or another program); nothing "
             "was changed";
    case LockHolder::Kind::kRun:
      if (holder.running) {
        return "another run (process " + std::to_string(holder.process) + " on this machine, " +
               withoutControlBytes(holder.host) + ", started " + ageText(holder.ageSeconds) +
               " ago) is converting the card files in " + where + "; nothing was changed";
      }
      return "'" + holder.lockFile + "' says that process " + std::to_string(holder.process) +
             " on " + withoutControlBytes(holder.host) + " started converting the card files in " +
             where + " " + ageText(holder.ageSeconds) + " ago; nothing was changed. " +
             (holder.thisHost
                  ? std::string("That process is not running, but the file is held: ")
                  : std::string("A lock of another machine is never taken for ended: ")) +
             removeByHand;
    case LockHolder::Kind::kUnknownFile:
      break;
  }
  return "'" + holder.lockFile +
         "' is there and names no run (a run just starting, or a file of another program); "
         "nothing was changed. If it is not a lock, rename it; " +
         removeByHand;
}

std::unique_ptr<DirectoryLock> lockOrRefuse(Directory& directory, Direction direction) {
  try {
    return directory.lock();
  } catch (const DirectoryHeld& held) {
    throw std::runtime_error(heldMessage(held.holder(), directory.path(), direction));
  }
}

void refuseConfigurationAsLockFile(FileSystem& files, const std::string& configuration,
                                   Direction direction) {
  if (entryOf(configuration) != kLockFileName &&
      entryOf(files.resolveLink(configuration)) != kLockFileName) {
    return;
  }
  throw DataError(configuration, std::string("is the configuration file and also named '") +
                                     kLockFileName +
                                     "', the lock file a run keeps in its directory; rename it "
                                     "and run " +
                                     programName(direction) + " again");
}

}  // namespace grt
