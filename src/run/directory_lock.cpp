/*
 * Turns a held directory lock into the refusal a run shows, and refuses a configuration file that
 * would collide with the lock file. lockOrRefuse tries Directory::lock and, on DirectoryHeld,
 * throws a std::runtime_error carrying heldMessage's text. heldMessage picks its wording by the
 * holder's kind. For a recorded run that is not running, it appends notTakenBecause's reason,
 * which is chosen by whether the run ended and by its standing. Most texts close with the same
 * by-hand removal advice, built once in heldMessage.
 */
#include "run/directory_lock.h"

#include <stdexcept>

#include "platform/errors.h"
#include "platform/lock_file_text.h"
#include "platform/paths.h"
#include "text/message_text.h"

namespace grt {

namespace {

std::string directoryText(const std::string& directory) {
  // The current directory given as "." reads as words; any other path is quoted as given.
  return directory == "." ? std::string("this directory") : "'" + directory + "'";
}

std::string bothPrograms() {
  return std::string(programName(Direction::kUpgrade)) + " or " +
         programName(Direction::kDowngrade);
}

// Why a lock file that names a run which is not converting here is not taken over, ending in
// what to do.
std::string notTakenBecause(const LockHolder& holder, const std::string& removeByHand,
                            Direction direction) {
  using Standing = LockHolder::Standing;
  // An ended run whose file was not taken over is split by notRemovable: empty means takeover was
  // tried but the file kept changing, otherwise it holds why removal was refused.
  if (holder.ended()) {
    if (holder.notRemovable.empty()) {
      return "That run has ended, but the file changed each time this run took it over: " +
             removeByHand;
    }
    // A file of another user in a directory with the sticky bit (/tmp's rule), or a directory
    // this user may not write in.
    const std::string who =
        holder.fileOwner.empty()
            ? std::string("only a user who may write in the directory, or root, may remove it")
            : "it is " + withoutControlBytes(holder.fileOwner) +
                  "'s, in a directory where only a file's owner, the directory's owner or root "
                  "may remove it";
    // The who part names the file's owner, with control bytes dropped, when it is known, and
    // otherwise says who in general may remove the file.
    return "That run has ended, but this user may not remove the file (" + holder.notRemovable +
           "): " + who + "; once one of them has, run " + programName(direction) + " again";
  }
  // Standings with their own explanation return here; kOtherMachine, kRunning, kEnded,
  // kNumberReused and kEarlierBoot break out to the general other-machine sentence below.
  switch (holder.standing) {
    case Standing::kOtherMachine:
      break;
    case Standing::kOtherMachineOfThisName:
      return "That is another machine of this machine's name (its machine id differs), whose "
             "processes this one cannot see: " +
             removeByHand;
    case Standing::kUnknownMachine:
      return "Its machine cannot be told (the file names no machine id, as those of earlier "
             "versions do, or one of the two machines has none), so it is never taken for "
             "ended: " +
             removeByHand;
    case Standing::kOtherProcessSpace:
      return "That process is of this machine in another process id space (a container, or a "
             "run started under unshare), whose processes this run cannot see: " +
             removeByHand;
    case Standing::kEarlierBootOrTwin:
      return "That is this machine's id in another boot: an earlier boot of this machine, or a "
             "machine whose system was copied from this one's and that is running now, which "
             "on a share cannot be told apart: " +
             removeByHand;
    case Standing::kRunning:
    case Standing::kEnded:
    case Standing::kNumberReused:
    case Standing::kEarlierBoot:
      break;
  }
  return "A lock of another machine is never taken for ended: " + removeByHand;
}

}  // namespace

std::string heldMessage(const LockHolder& holder, const std::string& directory,
                        Direction direction) {
  const std::string where = directoryText(directory);
  // Built once because nearly every refusal ends with it; it names both programs, as the advice
  // asks that neither be running on any node.
  const std::string removeByHand = "once no " + bothPrograms() +
                                   " is running on any node, remove '" + holder.lockFile +
                                   "' by hand and run " + programName(direction) + " again";
  // kUnknownFile, and any value not listed, falls out of the switch to the closing text about a
  // file that names no run.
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
      // A run still running gets no takeover reason; one that is not running also gets
      // notTakenBecause's explanation of why its lock still stands.
      if (holder.running()) {
        return "another run (process " + std::to_string(holder.process) + " on this machine, " +
               withoutControlBytes(holder.host) + ", started " + ageText(holder.ageSeconds) +
               " ago) is converting the card files in " + where + "; nothing was changed";
      }
      return "'" + holder.lockFile + "' says that process " + std::to_string(holder.process) +
             " on " + withoutControlBytes(holder.host) + " started converting the card files in " +
             where + " " + ageText(holder.ageSeconds) + " ago; nothing was changed. " +
             notTakenBecause(holder, removeByHand, direction);
    case LockHolder::Kind::kUnreadable:
      return "'" + holder.lockFile + "' is there and cannot be read (" + holder.unreadable +
             "), so whose lock it is cannot be told; nothing was changed. Run " +
             programName(direction) + " as a user who can read it, or " + removeByHand;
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
    // Only DirectoryHeld becomes a message here; any other error from lock() passes through
    // unchanged.
    throw std::runtime_error(heldMessage(held.holder(), directory.path(), direction));
  }
}

void refuseConfigurationAsLockFile(FileSystem& files, const std::string& configuration,
                                   Direction direction) {
  // Both the path as given and the path after resolveLink are checked, so a link to a file with
  // the lock file's name is refused too; the function returns only when neither matches.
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
