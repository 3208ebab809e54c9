// The program is not always alone with its files: the door may still run on another node and take
// a card, a second run may be started in the same directory, root may run it on the door user's
// files, and category files may be links into a shared directory. In each case no card is lost:
// the card is in the converted file, or the run stops with a message and the file is as the door
// left it, and a run after it finishes the job.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "platform/posix/posix_files.h"
#include "run/run_sequence.h"
#include "screen/screen_texts.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/door_database.h"
#include "support/fake_clock.h"
#include "support/in_process_run.h"
#include "support/observed_file_system.h"
#include "support/pty_runner.h"

namespace grt {
namespace {

using test::Bytes;
using test::oldCard;
using test::oldCategoryFile;

constexpr std::uint32_t kNobody = 65534;

std::vector<test::CategoryFixture> database() {
  return {
      {"Birthday", oldCategoryFile(2, {oldCard(1, "b1"), oldCard(0, "gone"), oldCard(1, "b2")})},
      {"Holidays", oldCategoryFile(3, {oldCard(1, "h1"), oldCard(1, "h2"), oldCard(1, "h3")})},
      {"Empty", oldCategoryFile(0, {oldCard(0, "z")})},
  };
}

// A door of version 1.3 taking a card: the record behind the last one, then the header's count.
void doorTakesCard(const test::TempDir& dir, const std::string& name, const std::string& text) {
  Bytes file = dir.readBytes(name);
  OldRecordImage header{};
  std::copy_n(file.begin(), kOldRecordLength, header.begin());
  OldCardRecord head = OldCardRecord::decode(header);
  ++head.status;
  OldRecordImage headImage = head.encode();
  std::copy(headImage.begin(), headImage.end(), file.begin());
  OldRecordImage card = oldCard(1, text).encode();
  file.insert(file.end(), card.begin(), card.end());
  dir.writeBytes(name, file);
}

// The database, its files last written long ago, so that any write of the door shows in their
// modification time.
void writeOldDatabase(const test::TempDir& dir) {
  test::writeDoorDatabase(dir, database());
  for (int k = 1; k <= 3; ++k) {
    std::filesystem::last_write_time(
        dir.path() / categoryFileName(k),
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  }
}

// Answers the prompt with P, after doing what the test asks while the prompt waits.
class PromptKeyboard : public Keyboard {
 public:
  explicit PromptKeyboard(std::function<void()> whileWaiting) : whileWaiting_(whileWaiting) {}
  std::optional<std::string> waitKey() override { return next(); }

 private:
  std::string next() {
    if (whileWaiting_) whileWaiting_();
    whileWaiting_ = nullptr;
    return "P";
  }
  std::function<void()> whileWaiting_;
};

using Outcome = test::RunOutcome;

Outcome runIn(const test::TempDir& dir, FileSystem& files, std::function<void()> atPrompt = {},
              test::FakeClock clock = test::FakeClock(2026, 12, 12, 14, 5, 9)) {
  test::WorkingDirectory cwd(dir.path());
  PromptKeyboard keyboard(std::move(atPrompt));
  return test::runUpgrade(files, clock, keyboard);
}

// The directory an uninterrupted run makes of `state`, written into a fresh directory.
test::DirectoryState convertedFrom(const test::DirectoryState& state) {
  test::TempDir dir;
  for (const auto& [name, entry] : state) dir.writeBytes(name, entry.bytes);
  PosixFileSystem files;
  Outcome outcome = runIn(dir, files);
  if (outcome.end != RunEnd::kCompleted) throw std::runtime_error("reference: " + outcome.error);
  return test::readDirectoryState(dir.path());
}

// A run later finishes the job: every category is converted as an uninterrupted run converts
// what the files hold now.
void expectARunAfterFinishes(const test::TempDir& dir) {
  test::DirectoryState now = test::readDirectoryState(dir.path());
  now.erase(kTempFileName);
  const test::DirectoryState converted = convertedFrom(now);
  PosixFileSystem files;
  Outcome again = runIn(dir, files, {}, test::FakeClock(2026, 12, 13, 9, 0, 0));
  EXPECT_TRUE(again.end == RunEnd::kCompleted) << again.error;
  EXPECT_EQ(test::checkFinishedRun(converted, test::readDirectoryState(dir.path())), "");
}

class SharedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { writeOldDatabase(dir); }

  std::string path(const std::string& name) const { return dir.file(name); }

  test::TempDir dir;
  PosixFileSystem posix;
};

TEST_F(SharedFilesTest, ACardTheDoorTakesWhileThePromptWaitsIsConvertedToo) {
  Outcome outcome = runIn(dir, posix, [&] { doorTakesCard(dir, "cat1.dat", "late card"); });
  ASSERT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
  auto records = test::newRecords(dir.readBytes("cat1.dat"));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].status, 3);
  EXPECT_EQ(records[3].body.bytes, oldCard(1, "late card").body.bytes);
}

// The door writes to a category at a chosen moment of its conversion: the run stops before the
// rename, the file stays as the door left it, and a run after it converts the door's card too.
TEST(SharedFiles, ADoorWritingDuringTheConversionStopsThePassAndLosesNothing) {
  PosixFileSystem posix;
  struct Case {
    const char* when;
    std::string trigger;  // the operation before which the door writes
    int occurrence;       // which time that operation comes in the run
    std::function<void(const test::TempDir&)> door;
  };
  auto takesCard = [](const test::TempDir& at) { doorTakesCard(at, "cat1.dat", "late card"); };
  auto editsCard = [](const test::TempDir& at) {
    // The same size and count: only the modification time shows it.
    Bytes bytes = at.readBytes("cat1.dat");
    bytes[kOldRecordLength + 2] = 'B';
    at.writeBytes("cat1.dat", bytes);
  };
  const Case cases[] = {
      {"between two cards", "write grtbook.tmp", 2, takesCard},
      {"between two cards, editing one in place", "write grtbook.tmp", 2, editsCard},
      {"between the temporary file's sync and the rename", "close grtbook.tmp", 1, takesCard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    test::TempDir dir;
    writeOldDatabase(dir);
    int seen = 0;
    Bytes doorLeft;
    test::ObservedFileSystem door(posix, [&](const test::FileOperation& operation) {
      if (operation.describe() == c.trigger && ++seen == c.occurrence) {
        c.door(dir);
        doorLeft = dir.readBytes("cat1.dat");
      }
    });
    const test::DirectoryState before = test::readDirectoryState(dir.path());

    Outcome outcome = runIn(dir, door);

    ASSERT_TRUE(outcome.inThePass) << outcome.error;
    EXPECT_TRUE(outcome.error.starts_with(
        "'cat1.dat' changed while it was being converted and is left as it is now; stop the "
        "door on every node and run grtbook-upgrade again\n"
        "no category was converted; cat1.dat and the categories after it are as they were\n"
        "run grtbook-upgrade again to finish the job"))
        << outcome.error;
    EXPECT_EQ(dir.readBytes("cat1.dat"), doorLeft);
    test::DirectoryState after = test::readDirectoryState(dir.path());
    after.erase("cat1.dat");
    test::DirectoryState unchanged = before;
    unchanged.erase("cat1.dat");
    EXPECT_EQ(test::differences(unchanged, after), "") << "nothing else changed, no temporary file";
    expectARunAfterFinishes(dir);
  }
}

// A second run that is not kept out (a file system without locks) writes its own temporary file
// at a chosen moment. The first run never renames a file it did not write, nor removes it.
TEST(SharedFiles, ATemporaryFileOfAnotherRunIsNeverRenamedNorRemoved) {
  PosixFileSystem posix;
  struct Case {
    const char* when;
    std::string trigger;
    std::string message;
  };
  const Case cases[] = {
      {"between the check for a leftover and the create", "create grtbook.tmp",
       "cannot create 'grtbook.tmp': File exists"},
      {"between the sync and the rename", "close grtbook.tmp",
       "'grtbook.tmp' was replaced by another program while 'cat1.dat' was being converted"},
  };
  const Bytes theirs = oldCategoryFile(0, {oldCard(1, "another run's file")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    test::TempDir dir;
    writeOldDatabase(dir);
    bool done = false;
    test::ObservedFileSystem second(posix, [&](const test::FileOperation& operation) {
      if (!done && operation.describe() == c.trigger) {
        done = true;
        std::filesystem::remove(dir.path() / kTempFileName);
        dir.writeBytes(kTempFileName, theirs);
      }
    });
    const test::DirectoryState before = test::readDirectoryState(dir.path());

    Outcome outcome = runIn(dir, second);

    ASSERT_TRUE(outcome.inThePass) << outcome.error;
    EXPECT_TRUE(outcome.error.starts_with(c.message)) << outcome.error;
    EXPECT_NE(outcome.error.find("no category was converted; cat1.dat and the categories after "
                                 "it are as they were"),
              std::string::npos)
        << outcome.error;
    EXPECT_EQ(dir.readBytes(kTempFileName), theirs);
    test::DirectoryState after = test::readDirectoryState(dir.path());
    after.erase(kTempFileName);
    EXPECT_EQ(test::differences(before, after), "");
    expectARunAfterFinishes(dir);
  }
}

TEST_F(SharedFilesTest, ASecondRunInTheSameDirectoryIsRefusedBeforeItReadsACategory) {
  std::unique_ptr<DirectoryLock> first = posix.lockDirectory(dir.path().string());
  ASSERT_TRUE(first);
  const test::DirectoryState before = test::readDirectoryState(dir.path());
  std::vector<std::string> operations;
  test::ObservedFileSystem logged(posix, [&](const test::FileOperation& operation) {
    operations.push_back(operation.describe());
  });

  Outcome outcome = runIn(dir, logged);

  EXPECT_FALSE(outcome.end.has_value());
  EXPECT_FALSE(outcome.inThePass);
  EXPECT_EQ(outcome.error,
            "another run is converting the card files in this directory; nothing was changed");
  for (const std::string& operation : operations) {
    EXPECT_EQ(operation.find("cat"), std::string::npos) << operation;
  }
  EXPECT_EQ(test::differences(before, test::readDirectoryState(dir.path())), "");

  first.reset();
  expectARunAfterFinishes(dir);
}

// The real program twice in one directory: the second refuses at once while the first waits at
// its prompt, and the first then finishes undisturbed.
TEST_F(SharedFilesTest, TwoRealRunsInOneDirectory) {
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

// A pass stopped after the categories with cards leaves old files that count none; a run later
// converts them, as an uninterrupted run would have.
TEST_F(SharedFilesTest, ARunFinishingAPassConvertsTheOldFilesThatCountNoCard) {
  const test::DirectoryState converted = convertedFrom(test::readDirectoryState(dir.path()));
  dir.writeBytes("cat1.dat", converted.at("cat1.dat").bytes);
  dir.writeBytes("cat2.dat", converted.at("cat2.dat").bytes);

  Outcome outcome = runIn(dir, posix);

  EXPECT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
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

TEST_F(SharedFilesTest, RunByRootTheConvertedFilesKeepTheirOwnerGroupAndMode) {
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

TEST_F(SharedFilesTest, AnOrdinaryUserIsRefusedByTheScanWhenItCouldNotKeepAFileAsItIs) {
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
    test::writeDoorDatabase(dir, database());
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
TEST(SharedFiles, LinksTable) {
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
