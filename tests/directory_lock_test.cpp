// What a run that finds its directory locked says: for each kind of lock, who holds it as far as
// can be told, that nothing was changed, and how the lock is cleared when its run is gone.

#include "run/directory_lock.h"

#include <gtest/gtest.h>

namespace grt {
namespace {

using Kind = LockHolder::Kind;
using Standing = LockHolder::Standing;

// Builds a lock holder of kind kRun with a fixed lock file, host, process 4711 and an age of 180
// seconds, so cases differ only in their standing and whatever fields they set afterwards; the 180
// seconds show up in each expected message as "3 minutes ago".
LockHolder runOf(Standing standing) {
  LockHolder holder;
  holder.kind = Kind::kRun;
  holder.lockFile = "shared/grtbook.lck";
  holder.host = "node-1";
  holder.process = 4711;
  holder.ageSeconds = 180;
  holder.standing = standing;
  return holder;
}

// Each expected message is heldMessage's whole text. Every run-kind standing except kRunning
// begins with `says`. The standings whose run may still be alive somewhere end with `byHand`; the
// two ended runs whose file this user may not remove say instead who may remove it.
TEST(DirectoryLockTest, EachLockIsRefusedInItsOwnTrueWords) {
  const std::string says =
      "'shared/grtbook.lck' says that process 4711 on node-1 started converting the card files "
      "in 'shared' 3 minutes ago; nothing was changed. ";
  const std::string byHand =
      "once no grtbook-upgrade or grtbook-downgrade is running on any node, remove "
      "'shared/grtbook.lck' by hand and run grtbook-upgrade again";
  // kEnded with "Operation not permitted" and owner root must explain the directory rule that only
  // the file's owner, the directory's owner or root may remove it. kNumberReused with "Permission
  // denied" and no owner must speak of users who may write in the directory.
  LockHolder sticky = runOf(Standing::kEnded);
  sticky.notRemovable = "Operation not permitted";
  sticky.fileOwner = "root";
  LockHolder closedDirectory = runOf(Standing::kNumberReused);
  closedDirectory.notRemovable = "Permission denied";
  // Only kind, lock file and reason are set; host, process and standing keep their defaults, and
  // the expected message names none of them.
  LockHolder unreadable;
  unreadable.kind = Kind::kUnreadable;
  unreadable.lockFile = "shared/grtbook.lck";
  unreadable.unreadable = "Permission denied";
  // `what` only labels a failing comparison; `holder` and `message` are the input and the exact
  // expected output.
  const struct {
    const char* what;
    LockHolder holder;
    std::string message;
  } cases[] = {
      {"a running run", runOf(Standing::kRunning),
       "another run (process 4711 on this machine, node-1, started 3 minutes ago) is converting "
       "the card files in 'shared'; nothing was changed"},
      {"another machine", runOf(Standing::kOtherMachine),
       says + "A lock of another machine is never taken for ended: " + byHand},
      {"another machine of this name", runOf(Standing::kOtherMachineOfThisName),
       says +
           "That is another machine of this machine's name (its machine id differs), whose "
           "processes this one cannot see: " +
           byHand},
      {"an earlier version's lock", runOf(Standing::kUnknownMachine),
       says +
           "Its machine cannot be told (the file names no machine id, as those of earlier "
           "versions do, or one of the two machines has none), so it is never taken for ended: " +
           byHand},
      {"another process id space", runOf(Standing::kOtherProcessSpace),
       says +
           "That process is of this machine in another process id space (a container, or a run "
           "started under unshare), whose processes this run cannot see: " +
           byHand},
      {"an earlier boot or a twin on a share", runOf(Standing::kEarlierBootOrTwin),
       says +
           "That is this machine's id in another boot: an earlier boot of this machine, or a "
           "machine whose system was copied from this one's and that is running now, which on a "
           "share cannot be told apart: " +
           byHand},
      {"an ended run's that this user may not remove, sticky", sticky,
       says + "That run has ended, but this user may not remove the file (Operation not "
              "permitted): it is root's, in a directory where only a file's owner, the directory's "
              "owner or root may remove it; once one of them has, run grtbook-upgrade again"},
      {"an ended run's in a directory this user may not write in", closedDirectory,
       says +
           "That run has ended, but this user may not remove the file (Permission denied): only "
           "a user who may write in the directory, or root, may remove it; once one of them has, "
           "run grtbook-upgrade again"},
      {"an ended run's that changed each time", runOf(Standing::kEarlierBoot),
       says +
           "That run has ended, but the file changed each time this run took it over: " + byHand},
      {"an unreadable lock file", unreadable,
       "'shared/grtbook.lck' is there and cannot be read (Permission denied), so whose lock it "
       "is cannot be told; nothing was changed. Run grtbook-upgrade as a user who can read it, "
       "or " +
           byHand},
  };
  // Every case passes "shared" and kUpgrade, which is why each expected message names 'shared' and
  // grtbook-upgrade.
  for (const auto& c : cases) {
    EXPECT_EQ(heldMessage(c.holder, "shared", Direction::kUpgrade), c.message) << c.what;
  }
}

}  // namespace
}  // namespace grt
