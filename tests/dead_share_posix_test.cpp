// A directory whose file system stops answering as the scan reads it (a share whose server went
// away: every call fails with EIO) is one message that says where, what to check and that nothing
// was changed, not a line of "Input/output error" for each category file. A failure of one file
// alone, and failures for any other reason, are reported file by file as before.

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cards/category_scan.h"
#include "platform/errors.h"
#include "platform/posix/posix_files.h"
#include "sample_database.h"
#include "support/observed_file_system.h"
#include "support/ssh_share.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

// The sample database's five categories scanned in `directory`, with every operation on a
// category file, once the scan has found them all and begins to read them, from `firstFailing`
// on failing with `error`, as a file system that stopped answering would; the scan's message.
std::string scanFailingFrom(const std::filesystem::path& directory, const std::string& firstFailing,
                            int error, bool onlyThatOne = false) {
  test::WorkingDirectory inside(directory);
  PosixFileSystem real;
  bool reading = false;
  bool dead = false;
  test::ObservedFileSystem files(real, [&](const test::FileOperation& operation) {
    const bool categoryFile = operation.name.rfind("cat", 0) == 0;
    if (!reading || !categoryFile) return;
    const bool failing = onlyThatOne ? operation.name == firstFailing
                                     : (dead = dead || operation.name == firstFailing);
    if (failing) throw OsError("read", operation.name, error);
  });
  try {
    scanCategories(files, 5, Direction::kUpgrade, [&](Directory&) { reading = true; });
  } catch (const ScanError& scan) {
    return scan.what();
  }
  return "";
}

TEST(DeadSharePosix, EveryFileFailingFromOneOnIsOneMessageThatSaysWhereAndWhatToCheck) {
  test::TempDir lastTwo;
  writeSampleDatabase(lastTwo.path());
  const std::string two = scanFailingFrom(lastTwo.path(), "cat4.dat", ENOTCONN);
  EXPECT_NE(two.find("stopped answering as the scan read it: cannot read 'cat4.dat': Transport "
                     "endpoint is not connected, and so did the category file read after it; "),
            std::string::npos)
      << two;

  test::TempDir dir;
  writeSampleDatabase(dir.path());
  const std::string message = scanFailingFrom(dir.path(), "cat2.dat", EIO);
  const std::string where = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  EXPECT_EQ(message.rfind("'" + where +
                              "' stopped answering as the scan read it: cannot read 'cat2.dat': "
                              "Input/output error, and so did the 3 category files read after "
                              "it; ",
                          0),
            0u)
      << message;
  EXPECT_NE(message.find(", then run grtbook-upgrade again; no category file was changed"),
            std::string::npos)
      << message;
}

// Not a dead file system: one file that cannot be read with every other read, or files this user
// may not read, are each named with their own reason.
TEST(DeadSharePosix, OneFailureAloneOrFailuresOfAnotherKindAreNamedFileByFile) {
  test::TempDir dir;
  writeSampleDatabase(dir.path());
  EXPECT_EQ(scanFailingFrom(dir.path(), "cat3.dat", EIO, true),
            "cannot read 'cat3.dat': Input/output error");
  EXPECT_EQ(scanFailingFrom(dir.path(), "cat3.dat", EACCES),
            "cannot read 'cat3.dat': Permission denied\n"
            "cannot read 'cat4.dat': Permission denied\n"
            "cannot read 'cat5.dat': Permission denied");
}

// On a real share the message names its type, as the mount table gives it, without asking the
// share anything.
TEST(DeadSharePosix, AShareThatStoppedAnsweringIsNamedByItsType) {
  if (const std::string why = test::SshShare::unavailable(); !why.empty()) GTEST_SKIP() << why;
  test::SshShare share;
  writeSampleDatabase(share.server());
  for (const int error : {EIO, ENOTCONN}) {
    const std::string message = scanFailingFrom(share.node(1), "cat1.dat", error);
    EXPECT_NE(message.find("and so did the 4 category files read after it; it lies on a "
                           "fuse.sshfs share that no longer answers: check that its server is up "
                           "and that it is still mounted (unmount it and mount it again), then run "
                           "grtbook-upgrade again; no category file was changed"),
              std::string::npos)
        << message;
  }
}

}  // namespace
}  // namespace grt
