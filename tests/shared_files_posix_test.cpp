// The program is not always alone with its files, the POSIX side: two real runs in one directory,
// root running it on the door user's files, an ordinary user who could not keep a file as it is,
// and category files that are links into a shared directory.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "platform/errors.h"
#include "platform/lock_file_text.h"
#include "platform/posix/posix_files.h"
#include "screen/screen_texts.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/fast_clock.h"
#include "support/fast_upgrade.h"
#include "support/observed_file_system.h"
#include "support/pty_runner.h"
#include "support/shared_run.h"

namespace grt {
namespace {

using test::Bytes;
using test::checkARunAfterFinishes;
using test::convertedFrom;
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
  // The lock file names the first run, whose process is running: the message names it.
  EXPECT_TRUE(second.errorOutput().starts_with("grtbook-upgrade: another run (process "))
      << second.errorOutput();
  EXPECT_TRUE(second.errorOutput().ends_with(
      " ago) is converting the card files in this directory; nothing was changed\n"))
      << second.errorOutput();
  EXPECT_EQ(second.output(), "") << "nothing is drawn";
  test::DirectoryState during = test::readDirectoryState(dir.path());
  EXPECT_EQ(during.erase(kLockFileName), 1u) << "the first run's lock file is there";
  EXPECT_EQ(test::differences(before, during), "");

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
      {"a file of its own in a group it is not in",
       [&] {
         for (int k = 1; k <= 3; ++k) {
           ASSERT_EQ(::chown(path(categoryFileName(k)).c_str(), kNobody, k == 1 ? 0 : kNobody), 0);
         }
       },
       "'cat1.dat' belongs to nobody:root, and this user is not in its group root, which the "
       "converted file must keep; run grtbook-upgrade as root"},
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
  EXPECT_EQ(checkARunAfterFinishes(dir), "");
}

// Every extended attribute of a file, by name.
std::map<std::string, std::string> attributesOf(const std::string& path) {
  std::map<std::string, std::string> attributes;
  char names[4096];
  ssize_t length = ::llistxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < length;) {
    const std::string name = names + at;
    at += static_cast<ssize_t>(name.size()) + 1;
    char value[4096];
    ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
    attributes[name] = std::string(value, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  }
  return attributes;
}

// Runs a shell command quietly; true when it succeeded.
bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The cases the scan must refuse before anything is drawn, and the rights a replacement must keep,
// as root and as an ordinary user, on real files. Each ends with no card lost, and a run after it
// (once what the message asks is done) converts every category.
TEST(SharedFilesPosix, NamesAndRightsTable) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up files of two users and inode flags";
  struct Case {
    const char* what;
    std::string needs;  // a command that must work on the test's directory (its file system)
    bool asNobody = false;
    std::function<void(const test::TempDir&)> setUp;
    std::string refusal;  // the first line of the message; empty: the run completes
    std::function<void(const test::TempDir&)> mend;  // does what the message asks
  };
  auto file = [](const test::TempDir& dir, const std::string& name) { return dir.file(name); };
  const Case cases[] = {
      {"an access ACL and user attributes are kept, the mode and the mask with them",
       "setfacl -m u:daemon:rw {dir}/probe && setfattr -n user.probe -v 1 {dir}/probe",
       false,
       [&](const test::TempDir& dir) {
         ASSERT_EQ(::chmod(file(dir, "cat1.dat").c_str(), 0600), 0);
         ASSERT_TRUE(shell("setfacl -m u:daemon:rw " + file(dir, "cat1.dat")));
         ASSERT_TRUE(shell("setfattr -n user.origin -v node2 " + file(dir, "cat2.dat")));
       },
       "",
       {}},
      {"an immutable category file", "chattr +i {dir}/probe && chattr -i {dir}/probe", false,
       [&](const test::TempDir& dir) { ASSERT_TRUE(shell("chattr +i " + file(dir, "cat2.dat"))); },
       "'cat2.dat' is immutable, so it cannot be replaced by its conversion; run chattr -i "
       "cat2.dat and grtbook-upgrade again",
       [&](const test::TempDir& dir) { ASSERT_TRUE(shell("chattr -i " + file(dir, "cat2.dat"))); }},
      {"an append-only category file", "chattr +a {dir}/probe && chattr -a {dir}/probe", false,
       [&](const test::TempDir& dir) { ASSERT_TRUE(shell("chattr +a " + file(dir, "cat1.dat"))); },
       "'cat1.dat' is append-only, so it cannot be replaced by its conversion; run chattr -a "
       "cat1.dat and grtbook-upgrade again",
       [&](const test::TempDir& dir) { ASSERT_TRUE(shell("chattr -a " + file(dir, "cat1.dat"))); }},
      {"an append-only directory", "chattr +a {dir}/probe && chattr -a {dir}/probe", false,
       [&](const test::TempDir& dir) { ASSERT_TRUE(shell("chattr +a " + dir.path().string())); },
       "'.' is append-only, so cat1.dat cannot be replaced in it by its conversion; run chattr -a "
       ". and grtbook-upgrade again",
       [&](const test::TempDir& dir) { ASSERT_TRUE(shell("chattr -a " + dir.path().string())); }},
      {"another user's leftover temporary file in a sticky directory", "", true,
       [&](const test::TempDir& dir) {
         ASSERT_EQ(::chmod(dir.path().c_str(), 01777), 0);
         dir.writeBytes(kTempFileName, Bytes(10, 0xEE));
       },
       "'cat1.dat' cannot be converted: 'grtbook.tmp', the name of its temporary file, is taken "
       "by a file of another user that this user may not remove; have it removed and run "
       "grtbook-upgrade again",
       [&](const test::TempDir& dir) { std::filesystem::remove(dir.path() / kTempFileName); }},
      // A file capability: an attribute every user sees and only root may set.
      {"an attribute an ordinary user may not set", "setcap cap_net_raw+ep {dir}/probe", true,
       [&](const test::TempDir& dir) {
         ASSERT_TRUE(shell("setcap cap_net_raw+ep " + file(dir, "cat1.dat")));
       },
       "'cat1.dat' carries the extended attribute 'security.capability', which this user cannot "
       "give the converted file; run grtbook-upgrade as root",
       [](const test::TempDir&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    if (!c.needs.empty()) {
      dir.writeBytes("probe", Bytes(1, 0));
      std::string command = c.needs;
      for (std::size_t at; (at = command.find("{dir}")) != std::string::npos;) {
        command.replace(at, 5, dir.path().string());
      }
      const bool supported = shell(command);
      std::filesystem::remove(dir.path() / "probe");
      if (!supported) {
        std::printf("[ SKIPPED  ] %s: the file system of %s does not allow `%s`\n", c.what,
                    dir.path().c_str(), c.needs.c_str());
        continue;
      }
    }
    writeOldDatabase(dir);
    if (c.asNobody) {
      ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
      for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(::chown(dir.file(categoryFileName(k)).c_str(), kNobody, kNobody), 0);
      }
    }
    c.setUp(dir);
    std::map<std::string, std::map<std::string, std::string>> attributes;
    std::map<std::string, std::uint32_t> modes;
    for (int k = 1; k <= 3; ++k) {
      attributes[categoryFileName(k)] = attributesOf(dir.file(categoryFileName(k)));
      modes[categoryFileName(k)] = statOf(dir.file(categoryFileName(k))).mode;
    }
    const test::DirectoryState before = test::readDirectoryState(dir.path());

    std::string said;
    if (c.asNobody) {
      said = runAsNobody(dir);
    } else {
      PosixFileSystem files;
      Outcome outcome = runIn(dir, files);
      said = outcome.end ? "ran to its end" : outcome.error;
    }

    if (!c.refusal.empty()) {
      EXPECT_EQ(said.substr(0, said.find('\n')), c.refusal);
      EXPECT_EQ(test::differences(before, test::readDirectoryState(dir.path())), "");
      c.mend(dir);
      if (c.asNobody) {
        ASSERT_EQ(::chmod(dir.path().c_str(), 0700), 0);
      }
      EXPECT_EQ(checkARunAfterFinishes(dir), "");
    } else {
      EXPECT_EQ(said, "ran to its end");
      // The modes are compared below, with the attributes.
      const test::DirectoryState reference = convertedFrom(before);
      for (int k = 1; k <= 3; ++k) {
        const std::string name = categoryFileName(k);
        EXPECT_TRUE(test::sameConversion(dir.readBytes(name), reference.at(name).bytes)) << name;
      }
      EXPECT_FALSE(dir.exists(kTempFileName));
    }
    for (int k = 1; k <= 3; ++k) {
      const std::string name = categoryFileName(k);
      EXPECT_EQ(attributesOf(dir.file(name)), attributes[name]) << name;
      EXPECT_EQ(statOf(dir.file(name)).mode, modes[name]) << name;
    }
  }
}

// cat1.dat leads to att/d/cat1.dat, and att belongs to someone who swaps d with a link to another
// directory (renameat2 with RENAME_EXCHANGE): afterwards att/x is the directory the scan saw.
struct SwappedDirectory {
  explicit SwappedDirectory(const test::TempDir& dir) : dir(dir) {
    writeOldDatabase(dir);
    std::filesystem::create_directories(dir.path() / "att" / "d");
    std::filesystem::rename(dir.path() / "cat1.dat", dir.path() / "att/d/cat1.dat");
    std::filesystem::create_symlink("att/d/cat1.dat", dir.path() / "cat1.dat");
    std::filesystem::create_directory(dir.path() / "other");
    dir.writeBytes("other/cat1.dat", dir.readBytes("att/d/cat1.dat"));
    std::filesystem::create_symlink("../other", dir.path() / "att" / "x");
  }

  void swap() {
    if (swapped) return;
    swapped = true;
    ASSERT_EQ(::renameat2(AT_FDCWD, (dir.path() / "att/d").c_str(), AT_FDCWD,
                          (dir.path() / "att/x").c_str(), RENAME_EXCHANGE),
              0);
  }

  const test::TempDir& dir;
  bool swapped = false;
};

// Whatever is swapped along the path after the scan, the run works in the directory the scan saw:
// nothing is created in the other directory, and the category is converted where the scan found
// it, or the run stops with the file as it was.
TEST(SharedFilesPosix, ASwappedDirectoryNeverMovesTheWork) {
  struct Moment {
    const char* what;
    std::string before;  // the operation the swap comes before; empty: at the prompt
    bool completes;
    std::string refusal = "";  // how the message begins when it does not complete
  };
  const Moment moments[] = {
      {"while the scan opens the directory the link led to", "opendir", false,
       "'cat1.dat' led to another file while its links were checked (a directory on the way "
       "was moved); it is left alone: run grtbook-upgrade again"},
      {"right after the scan", "", false, "'cat1.dat' now leads to"},
      {"right before the create", "create", true},
      {"right before the rename", "rename", true},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.what);
    test::TempDir dir;
    SwappedDirectory swapped(dir);
    const Bytes old = dir.readBytes("att/d/cat1.dat");
    const test::DirectoryState other = test::readDirectoryState(dir.path() / "other");
    PosixFileSystem posix;
    // The run's own directory, which it opens first to lock it, is not the one swapped.
    test::ObservedFileSystem files(posix, [&](const test::FileOperation& operation) {
      if (!m.before.empty() && operation.kind == m.before && operation.name != ".") swapped.swap();
    });

    Outcome outcome = runIn(dir, files, [&] {
      if (m.before.empty()) swapped.swap();
    });

    ASSERT_TRUE(swapped.swapped);
    EXPECT_EQ(test::differences(other, test::readDirectoryState(dir.path() / "other")), "")
        << "nothing is created or changed in the other directory";
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "att/x" / kTempFileName));
    const Bytes now = dir.readBytes("att/x/cat1.dat");
    if (m.completes) {
      ASSERT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
      EXPECT_NE(now, old);
      EXPECT_EQ(now.size(), 3u * kNewRecordLength) << "the category converted where it was found";
    } else {
      EXPECT_FALSE(outcome.end.has_value());
      EXPECT_TRUE(outcome.error.starts_with(m.refusal)) << outcome.error;
      EXPECT_EQ(now, old);
      // Swapped back, a run converts it.
      ASSERT_EQ(::renameat2(AT_FDCWD, (dir.path() / "att/d").c_str(), AT_FDCWD,
                            (dir.path() / "att/x").c_str(), RENAME_EXCHANGE),
                0);
      Outcome again = runIn(dir, posix);
      EXPECT_EQ(again.end, RunEnd::kCompleted) << again.error;
      EXPECT_EQ(dir.readBytes("att/d/cat1.dat").size(), 3u * kNewRecordLength);
    }
  }
}

// The link still leads to the same path and to the same file, but the directory of that name is
// another: one that held a hard link of the category file and changed places with the scan's
// (cp -al makes such a directory). The run stops with both names of the file as they were, rather
// than convert the file in a directory the door no longer reaches through the link.
TEST(SharedFilesPosix, ADirectorySwappedForAnotherHoldingTheSameFileStopsTheRun) {
  test::TempDir dir;
  writeOldDatabase(dir);
  std::filesystem::create_directories(dir.path() / "att/d");
  std::filesystem::create_directory(dir.path() / "att/y");
  std::filesystem::rename(dir.path() / "cat1.dat", dir.path() / "att/d/cat1.dat");
  std::filesystem::create_hard_link(dir.path() / "att/d/cat1.dat", dir.path() / "att/y/cat1.dat");
  std::filesystem::create_symlink("att/d/cat1.dat", dir.path() / "cat1.dat");
  const Bytes old = dir.readBytes("att/d/cat1.dat");
  auto exchange = [&] {
    ASSERT_EQ(::renameat2(AT_FDCWD, (dir.path() / "att/d").c_str(), AT_FDCWD,
                          (dir.path() / "att/y").c_str(), RENAME_EXCHANGE),
              0);
  };
  PosixFileSystem posix;

  Outcome outcome = runIn(dir, posix, exchange);

  EXPECT_FALSE(outcome.end.has_value());
  EXPECT_TRUE(outcome.error.starts_with("'cat1.dat' now leads to another directory named '" +
                                        (dir.path() / "att/d").string() +
                                        "' than the one it led to; stop the door on every node "
                                        "and run grtbook-upgrade again"))
      << outcome.error;
  for (const char* name : {"att/d/cat1.dat", "att/y/cat1.dat"}) {
    EXPECT_EQ(dir.readBytes(name), old) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "att/d" / kTempFileName));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "att/y" / kTempFileName));
  // Swapped back, a run converts the file the link leads to.
  exchange();
  Outcome again = runIn(dir, posix);
  EXPECT_EQ(again.end, RunEnd::kCompleted) << again.error;
  EXPECT_EQ(dir.readBytes("att/d/cat1.dat").size(), 3u * kNewRecordLength);
}

// Another program (a second run where the file system has no locks) puts its own file in the
// temporary file's place while the run writes, and the run then fails: it removes only what it
// created, so the other program's file stays.
TEST(SharedFilesPosix, AFailingRunLeavesATemporaryFileThatTookTheNameOfItsOwn) {
  test::TempDir dir;
  writeOldDatabase(dir);
  const Bytes theirs = test::oldCategoryFile(0, {test::oldCard(1, "another run's file")});
  const test::DirectoryState before = test::readDirectoryState(dir.path());
  int writes = 0;
  PosixFileSystem posix;
  test::ObservedFileSystem files(posix, [&](const test::FileOperation& operation) {
    if (operation.describe() != std::string("write ") + kTempFileName || ++writes != 2) return;
    std::filesystem::remove(dir.path() / kTempFileName);
    dir.writeBytes(kTempFileName, theirs);
    throw OsError("write", operation.name, EIO);
  });

  Outcome outcome = runIn(dir, files);

  ASSERT_EQ(writes, 2);
  EXPECT_TRUE(outcome.inThePass) << outcome.error;
  EXPECT_TRUE(outcome.error.starts_with("cannot write")) << outcome.error;
  EXPECT_EQ(dir.readBytes(kTempFileName), theirs);
  test::DirectoryState after = test::readDirectoryState(dir.path());
  after.erase(kTempFileName);
  EXPECT_EQ(test::differences(before, after), "");
}

// The same as a real race: root runs the real program while the other user, in a process of its
// own, swaps the directories as fast as it can. Bounded: a fixed number of runs.
TEST(SharedFilesPosix, ARealRaceOfTwoProcessesNeverMovesTheWork) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to race another user's process";
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  constexpr int kRuns = 20;
  int converted = 0;
  for (int run = 0; run < kRuns; ++run) {
    test::TempDir dir;
    SwappedDirectory swapped(dir);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown((dir.path() / "att").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown((dir.path() / "att/d").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chown((dir.path() / "att/d/cat1.dat").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::lchown((dir.path() / "att/x").c_str(), kNobody, kNobody), 0);
    const Bytes old = dir.readBytes("att/d/cat1.dat");

    pid_t swapper = ::fork();
    if (swapper == 0) {
      if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setgroups(0, nullptr) != 0 ||
          ::setresuid(kNobody, kNobody, kNobody) != 0) {
        ::_exit(1);
      }
      const std::string d = (dir.path() / "att/d").string();
      const std::string x = (dir.path() / "att/x").string();
      for (;;) ::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, x.c_str(), RENAME_EXCHANGE);
    }
    test::PtyProgram program = test::upgradeWithFastClock(dir, 100);
    program.streams = test::Streams::pipes;
    test::PtyRunner runner(program);
    runner.sendInput("P");
    runner.closeInput();
    std::optional<test::ExitStatus> status = runner.waitForExit();
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);

    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->exitCode == 0 || status->exitCode == 1) << status->describe();
    // The scan may have seen either directory, whichever the link led to at that instant. Each
    // holds its cat1.dat, with its owner, old or converted, and nothing else: no temporary file
    // of the door's user is ever left in root's directory.
    const bool dIsReal = !std::filesystem::is_symlink(dir.path() / "att/d");
    int convertedHere = 0;
    for (const std::string& where :
         {std::string("other"), std::string("att/") + (dIsReal ? "d" : "x")}) {
      SCOPED_TRACE(where);
      const test::DirectoryState state = test::readDirectoryState(dir.path() / where);
      ASSERT_EQ(state.size(), 1u) << runner.errorOutput();
      ASSERT_TRUE(state.contains("cat1.dat"));
      const Bytes now = state.at("cat1.dat").bytes;
      EXPECT_TRUE(now == old || now.size() == 3u * kNewRecordLength);
      convertedHere += now != old;
      EXPECT_EQ(statOf((dir.path() / where / "cat1.dat").string()).user,
                where == "other" ? 0u : kNobody);
    }
    if (status->exitCode == 0) {
      EXPECT_EQ(convertedHere, 1);
    }
    converted += convertedHere;
  }
  std::printf("[   INFO   ] %d of %d raced runs converted the linked category\n", converted, kRuns);
}

// A category file linked in from a shared directory stays a link, and the file it leads to is
// converted where it lies; a hard link's other name keeps the old file, as a backup made with
// cp -al wants.
// Every directory a category file lies in, a linked one included, is locked before any category
// file in it is read: a file read first could be judged while another node's run writes it.
// Another node's lock file in the linked directory refuses the run, with nothing changed.
TEST(SharedFilesPosix, EveryDirectoryIsLockedBeforeItsCategoryFilesAreRead) {
  test::TempDir dir;
  writeOldDatabase(dir);
  std::filesystem::create_directory(dir.path() / "shared");
  std::filesystem::rename(dir.path() / "cat2.dat", dir.path() / "shared" / "cat2.dat");
  std::filesystem::create_symlink("shared/cat2.dat", dir.path() / "cat2.dat");
  const test::DirectoryState before = test::readDirectoryState(dir.path());
  PosixFileSystem posix;

  // Another node converts the shared directory: its lock file is there.
  const std::string othersLock = lockFileText({.host = "node2",
                                               .machine = "0123456789abcdef0123456789abcdef",
                                               .boot = "5e1f5e1f-0000-4000-8000-000000000002",
                                               .processSpace = "4026531836",
                                               .process = 4242,
                                               .processStart = 1234,
                                               .startedSeconds = 1765615000});
  dir.writeBytes("shared/grtbook.lck", Bytes(othersLock.begin(), othersLock.end()));
  Outcome held = runIn(dir, posix);
  EXPECT_FALSE(held.end.has_value());
  const std::string shared = (dir.path() / "shared").string();
  EXPECT_NE(held.error.find("'" + shared + "/grtbook.lck'"), std::string::npos) << held.error;
  EXPECT_NE(held.error.find("nothing was changed"), std::string::npos) << held.error;
  std::filesystem::remove(dir.path() / "shared" / "grtbook.lck");
  EXPECT_EQ(test::differences(before, test::readDirectoryState(dir.path())), "");

  std::vector<std::string> operations;
  test::ObservedFileSystem observed(posix, [&](const test::FileOperation& operation) {
    operations.push_back(operation.describe());
  });
  Outcome outcome = runIn(dir, observed);
  ASSERT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
  auto first = [&](const std::string& prefix) {
    return std::find_if(operations.begin(), operations.end(),
                        [&](const std::string& op) { return op.starts_with(prefix); }) -
           operations.begin();
  };
  const auto end = static_cast<std::ptrdiff_t>(operations.size());
  ASSERT_LT(first("lock ."), end);
  ASSERT_LT(first("lock " + shared), end);
  EXPECT_LT(first("lock ."), first("open cat1.dat"));
  EXPECT_LT(first("lock " + shared), first("open " + shared + "/cat2.dat"));
}

// A lock that fails closed: where the run could make no lock file, which the other nodes would
// see, it converts nothing, and says so before anything is drawn. Where nothing is to be converted
// nothing is refused.
TEST(SharedFilesPosix, NoCategoryIsConvertedWithoutTheRunsLockFile) {
  test::TempDir dir;
  writeOldDatabase(dir);
  const test::DirectoryState before = test::readDirectoryState(dir.path());
  PosixFileSystem posix;
  test::ObservedFileSystem files(posix, [](const test::FileOperation&) {});
  files.withoutLockFiles();

  Outcome refused = runIn(dir, files);
  EXPECT_FALSE(refused.end.has_value());
  EXPECT_TRUE(
      refused.error.starts_with("'cat1.dat' cannot be converted: this user cannot create "
                                "files in the current directory (for 'grtbook.lck')"))
      << refused.error;
  EXPECT_EQ(test::differences(before, test::readDirectoryState(dir.path())), "");

  ASSERT_EQ(runIn(dir, posix).end, RunEnd::kCompleted);
  const test::DirectoryState converted = test::readDirectoryState(dir.path());
  Outcome nothingToDo = runIn(dir, files);
  EXPECT_EQ(nothingToDo.end, RunEnd::kNoCards) << nothingToDo.error;
  EXPECT_EQ(test::differences(converted, test::readDirectoryState(dir.path())), "");
}

// A link retargeted while the prompt waits, to another old file in the same directory: the file
// the scan counted is not the one the name now leads to, and neither is converted.
TEST(SharedFilesPosix, ALinkRetargetedAtThePromptIsNotFollowed) {
  test::TempDir dir;
  writeOldDatabase(dir);
  std::filesystem::create_directory(dir.path() / "shared");
  std::filesystem::rename(dir.path() / "cat2.dat", dir.path() / "shared" / "cat2.dat");
  std::filesystem::copy_file(dir.path() / "shared" / "cat2.dat",
                             dir.path() / "shared" / "other.dat");
  std::filesystem::create_symlink("shared/cat2.dat", dir.path() / "cat2.dat");
  const Bytes old2 = dir.readBytes("shared/cat2.dat");
  PosixFileSystem posix;

  Outcome outcome = runIn(dir, posix, [&] {
    std::filesystem::remove(dir.path() / "cat2.dat");
    std::filesystem::create_symlink("shared/other.dat", dir.path() / "cat2.dat");
  });

  EXPECT_FALSE(outcome.end.has_value());
  const std::string shared = (dir.path() / "shared").string();
  EXPECT_TRUE(outcome.error.starts_with("'cat2.dat' now leads to '" + shared +
                                        "/other.dat' instead of '" + shared + "/cat2.dat'"))
      << outcome.error;
  EXPECT_EQ(dir.readBytes("shared/other.dat"), old2) << "the file the scan never counted";
  EXPECT_EQ(dir.readBytes("shared/cat2.dat"), old2);
}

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
