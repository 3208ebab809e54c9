// The locks of a run end with it, whatever its end: its lock files go, and one that cannot go is
// named, with what to do, rather than left behind unsaid.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/posix_files.h"
#include "run/run_locks.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

TEST(RunLocksPosix, ALockFileThatCannotBeRemovedIsNamedInANote) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a directory immutable";
  test::TempDir dir;
  const std::filesystem::path lockFile = dir.path() / kLockFileName;
  PosixFileSystem files;
  std::vector<std::string> notes;
  {
    RunLocks locks(Direction::kUpgrade, notes);
    locks.lock(*files.openDirectory(dir.path().string()));
    ASSERT_TRUE(std::filesystem::exists(lockFile));
  }
  EXPECT_TRUE(notes.empty());
  EXPECT_FALSE(std::filesystem::exists(lockFile));

  {
    RunLocks locks(Direction::kDowngrade, notes);
    locks.lock(*files.openDirectory(dir.path().string()));
    // As a share that stops answering would, the directory refuses the removal.
    ASSERT_TRUE(shell("chattr +i " + dir.path().string()));
  }
  ASSERT_TRUE(shell("chattr -i " + dir.path().string()));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "cannot remove the lock file '" + lockFile.string() +
                          "': Operation not permitted; once no grtbook-upgrade or "
                          "grtbook-downgrade is running on any node, remove it by hand");
  EXPECT_TRUE(std::filesystem::exists(lockFile));
}

}  // namespace
}  // namespace grt
