// The program is not always alone with its files, the POSIX side: two real runs in one directory,
// root running it on the door user's files, an ordinary user who could not keep a file as it is,
// and category files that are links into a shared directory.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "platform/posix/posix_files.h"
#include "screen/screen_texts.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/fast_clock.h"
#include "support/fast_upgrade.h"
#include "support/pty_runner.h"
#include "support/shared_run.h"

namespace grt {
namespace {

using test::Bytes;
using test::convertedFrom;
using test::expectARunAfterFinishes;
using test::Outcome;
using test::runIn;
using test::writeOldDatabase;

constexpr std::uint32_t kNobody = 65534;

class SharedFilesPosixTest : public ::testing::Test {
 protected:
  void SetUp() override { writeOldDatabase(dir); }

  std::string path(const std::string& name) const { return dir.file(name); }

  test::TempDir dir;
  PosixFileSystem posix;
};

// The real program twice in one directory: the second refuses at once while the first waits at
// its prompt, and the first then finishes undisturbed.
TEST_F(SharedFilesPosixTest, TwoRealRunsInOneDirectory) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  const test::DirectoryState before = test::readDirectoryState(dir.path());
  const test::DirectoryState converted = convertedFrom(before);
  test::PtyRunner first(test::upgradeWithFastClock(dir, 100));
  ASSERT_TRUE(first.waitForOutput(kPromptText));

  test::PtyProgram program = test::upgradeWithFastClock(dir, 100);
  program.streams = test::Streams::pipes;
  test::PtyRunner second(program);
  std::optional<test::ExitStatus> status = second.waitForExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->exitCode, 1) << status->describe();
  EXPECT_EQ(second.errorOutput(),
            "grtbook-upgrade: another run is converting the card files in this directory; "
            "nothing was changed\n");
  EXPECT_EQ(second.output(), "") << "nothing is drawn";
  EXPECT_EQ(test::differences(before, test::readDirectoryState(dir.path())), "");

  first.type("P");
  std::optional<test::ExitStatus> firstStatus = first.waitForExit();
  ASSERT_TRUE(firstStatus.has_value());
  EXPECT_EQ(firstStatus->exitCode, 0) << firstStatus->describe();
  EXPECT_EQ(test::checkFinishedRun(converted, test::readDirectoryState(dir.path())), "");
}

struct StatOf {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::uint32_t mode = 0;
};

StatOf statOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot examine " + path);
  return {st.st_uid, st.st_gid, static_cast<std::uint32_t>(st.st_mode & 07777)};
}

TEST_F(SharedFilesPosixTest, RunByRootTheConvertedFilesKeepTheirOwnerGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give files to another user";
  for (int k = 1; k <= 3; ++k) {
    const std::string file = path(categoryFileName(k));
    ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod(file.c_str(), k == 1 ? 0640 : 0604), 0);
  }
  Outcome outcome = runIn(dir, posix);
  ASSERT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
  for (int k = 1; k <= 3; ++k) {
    StatOf now = statOf(path(categoryFileName(k)));
    EXPECT_EQ(now.user, kNobody);
    EXPECT_EQ(now.group, kNobody);
    EXPECT_EQ(now.mode, k == 1 ? 0640u : 0604u);
  }
}

// Runs the program's run as an ordinary user in a child process; returns what it said.
std::string runAsNobody(const test::TempDir& dir) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) throw std::runtime_error("pipe");
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string said = "ran to its end";
    if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setgroups(0, nullptr) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0) {
      said = "could not become nobody";
    } else {
      PosixFileSystem files;
      Outcome outcome = runIn(dir, files);
      if (!outcome.end) said = outcome.error;
    }
    (void)!::write(pipeEnds[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string said;
  char buffer[512];
  for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  ::waitpid(child, nullptr, 0);
  return said;
}

TEST_F(SharedFilesPosixTest, AnOrdinaryUserIsRefusedByTheScanWhenItCouldNotKeepAFileAsItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up files of two users";
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string message;
  };
  const Case cases[] = {
      {"a file of another user, readable by all",
       [&] {
         for (int k = 2; k <= 3; ++k) {
           ASSERT_EQ(::chown(path(categoryFileName(k)).c_str(), kNobody, kNobody), 0);
         }
       },
       "'cat1.dat' belongs to root:root, and this user cannot give the converted file that owner "
       "and group; run grtbook-upgrade as root"},
      {"a directory it cannot write",
       [&] {
         for (int k = 1; k <= 3; ++k) {
           ASSERT_EQ(::chown(path(categoryFileName(k)).c_str(), kNobody, kNobody), 0);
         }
         ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
       },
       "'cat1.dat' cannot be converted: this user cannot create files in the current directory "
       "(for 'grtbook.tmp')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::writeDoorDatabase(dir, test::sharedDatabase());
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    c.setUp();
    const test::DirectoryState before = test::readDirectoryState(dir.path());
    std::string said = runAsNobody(dir);
    EXPECT_TRUE(said.starts_with(c.message)) << said;
    EXPECT_EQ(test::differences(before, test::readDirectoryState(dir.path())), "");
  }
  ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
  expectARunAfterFinishes(dir);
}

// A category file linked in from a shared directory stays a link, and the file it leads to is
// converted where it lies; a hard link's other name keeps the old file, as a backup made with
// cp -al wants.
TEST(SharedFilesPosix, LinksTable) {
  test::TempDir plain;
  writeOldDatabase(plain);
  const test::DirectoryState reference = convertedFrom(test::readDirectoryState(plain.path()));

  struct Case {
    const char* what;
    std::function<void(const test::TempDir&)> link;  // from the plain database
    std::string refusal;                             // empty: the run completes
  };
  auto intoShared = [](const test::TempDir& dir) {
    std::filesystem::create_directory(dir.path() / "shared");
    std::filesystem::rename(dir.path() / "cat2.dat", dir.path() / "shared" / "cat2.dat");
  };
  const Case cases[] = {
      {"a symbolic link",
       [&](const test::TempDir& dir) {
         intoShared(dir);
         std::filesystem::create_symlink("shared/cat2.dat", dir.path() / "cat2.dat");
       },
       ""},
      {"a link to a link, the second one absolute",
       [&](const test::TempDir& dir) {
         intoShared(dir);
         std::filesystem::create_symlink(dir.path() / "shared" / "cat2.dat",
                                         dir.path() / "cat2.link");
         std::filesystem::create_symlink("cat2.link", dir.path() / "cat2.dat");
       },
       ""},
      {"a dangling link",
       [&](const test::TempDir& dir) {
         intoShared(dir);
         std::filesystem::create_symlink("shared/cat9.dat", dir.path() / "cat2.dat");
       },
       "cannot follow the symbolic link 'cat2.dat': No such file or directory"},
      {"a hard link",
       [&](const test::TempDir& dir) {
         std::filesystem::create_directory(dir.path() / "backup");
         std::filesystem::create_hard_link(dir.path() / "cat2.dat",
                                           dir.path() / "backup" / "cat2.dat");
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    writeOldDatabase(dir);
    const Bytes old2 = dir.readBytes("cat2.dat");
    c.link(dir);
    test::DirectoryState before = test::readDirectoryState(dir.path());
    PosixFileSystem files;

    Outcome outcome = runIn(dir, files);

    test::DirectoryState after = test::readDirectoryState(dir.path());
    if (!c.refusal.empty()) {
      EXPECT_FALSE(outcome.end.has_value());
      EXPECT_EQ(outcome.error, c.refusal);
      EXPECT_EQ(test::differences(before, after), "");
      EXPECT_EQ(dir.readBytes("shared/cat2.dat"), old2);
      // Mended, the link leads to the file and a run converts it.
      std::filesystem::remove(dir.path() / "cat2.dat");
      std::filesystem::create_symlink("shared/cat2.dat", dir.path() / "cat2.dat");
      before = test::readDirectoryState(dir.path());
      outcome = runIn(dir, files);
      after = test::readDirectoryState(dir.path());
    }
    ASSERT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
    // The names in the directory are what they were: links stay links to the same targets.
    for (const auto& [name, entry] : before) {
      ASSERT_TRUE(after.contains(name)) << name;
      EXPECT_EQ(after.at(name).kind, entry.kind) << name;
      EXPECT_EQ(after.at(name).linkTarget, entry.linkTarget) << name;
    }
    for (const char* name : {"cat1.dat", "cat3.dat"}) {
      EXPECT_TRUE(test::sameConversion(after.at(name).bytes, reference.at(name).bytes)) << name;
    }
    const bool shared = std::filesystem::exists(dir.path() / "shared");
    const Bytes converted2 = dir.readBytes(shared ? "shared/cat2.dat" : "cat2.dat");
    EXPECT_TRUE(test::sameConversion(converted2, reference.at("cat2.dat").bytes));
    if (shared) {
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "shared"),
                              std::filesystem::directory_iterator()),
                1)
          << "no temporary file is left beside the shared file";
    } else {
      EXPECT_EQ(dir.readBytes("backup/cat2.dat"), old2) << "the other name keeps the old file";
    }
    EXPECT_FALSE(after.contains(kTempFileName));

    // A run after it has nothing left to do.
    Outcome again = runIn(dir, files);
    EXPECT_EQ(again.end, RunEnd::kNoCards) << again.error;
    EXPECT_EQ(test::differences(after, test::readDirectoryState(dir.path())), "");
  }
}

}  // namespace
}  // namespace grt
