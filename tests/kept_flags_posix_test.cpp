// A category file's own inode flags (chattr's nodump, noatime, sync, compression and the rest an
// owner may set) are the converted file's too, both ways, as lsattr shows them; and a flag the
// directory's file system will not give a new file is refused by the scan, before the question,
// with every category file as it was, its change time included.

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_records.h"
#include "platform/errors.h"
#include "platform/posix/posix_files.h"
#include "support/both_directions.h"
#include "support/built_programs.h"
#include "support/card_invariant.h"
#include "support/fake_clock.h"
#include "support/fast_clock.h"
#include "support/fast_upgrade.h"
#include "support/in_process_run.h"
#include "support/observed_file_system.h"
#include "support/pty_runner.h"
#include "support/scripted_keyboard.h"
#include "support/shared_run.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The flags lsattr shows for the file, as it shows them: "------d-------e-------".
std::string lsattr(const std::string& path) {
  std::string text;
  if (FILE* out = ::popen(("lsattr '" + path + "' 2>&1").c_str(), "r")) {
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), out) != nullptr) text += buffer.data();
    ::pclose(out);
  }
  return text.substr(0, text.find(' '));
}

std::map<std::string, std::string> flagsOfCategories(const test::TempDir& dir) {
  std::map<std::string, std::string> flags;
  for (int k = 1; k <= 3; ++k) flags[categoryFileName(k)] = lsattr(dir.file(categoryFileName(k)));
  return flags;
}

// The real program in `dir`, answering P: the one built, or `path` run as `user`.
int runReal(const test::TempDir& dir, Direction direction, std::string& error,
            const std::string& path = "", std::optional<uid_t> user = {}) {
  const test::AnsweredRun ran = test::runAnsweringP(dir, direction, path, user);
  error = ran.error;
  return ran.exitCode;
}

// Whether this directory's file system keeps chattr's flags: tmpfs keeps none.
bool keepsFlags(const test::TempDir& dir) {
  dir.writeBytes("probe", test::Bytes(1, 0));
  const bool kept = shell("chattr +dA " + dir.file("probe")) && lsattr(dir.file("probe")) != "" &&
                    lsattr(dir.file("probe")).find('d') != std::string::npos;
  std::filesystem::remove(dir.path() / "probe");
  return kept;
}

struct FlagsCase {
  const char* what;
  // chattr's arguments for cat1.dat to cat3.dat, and for their directory before the files get
  // theirs (what new files there take); empty: none.
  std::array<const char*, 3> files;
  const char* directory;
};

// The flags lsattr shows before are the flags it shows after the upgrade, and after the downgrade
// of that.
TEST(KeptFlagsPosix, EveryFileKeepsItsOwnFlagsThroughAnUpgradeAndADowngrade) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  const FlagsCase cases[] = {
      {"nodump", {"+d", "", ""}, ""},
      {"noatime", {"", "+A", ""}, ""},
      {"nodump, noatime and sync on one file", {"+dAS", "+d", "+A"}, ""},
      {"compression and the flags ext4 keeps but does not act on", {"+c", "+sut", "+d"}, ""},
      // The new file takes nodump from its directory: the files without it must not keep it.
      {"a directory whose new files take nodump", {"", "+A", "+dA"}, "+d"},
      {"none at all", {"", "", ""}, ""},
  };
  for (const FlagsCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    if (!keepsFlags(dir)) {
      std::printf("[ SKIPPED  ] %s: the file system of %s keeps no inode flags\n", c.what,
                  dir.path().c_str());
      continue;
    }
    test::writeOldDatabase(dir);
    if (*c.directory != '\0') {
      ASSERT_TRUE(shell(std::string("chattr ") + c.directory + " " + dir.path().string()));
    }
    for (int k = 1; k <= 3; ++k) {
      const char* flags = c.files[static_cast<std::size_t>(k - 1)];
      if (*flags != '\0') {
        ASSERT_TRUE(shell(std::string("chattr ") + flags + " " + dir.file(categoryFileName(k))));
      }
    }
    const std::map<std::string, std::string> before = flagsOfCategories(dir);
    std::string error;
    ASSERT_EQ(runReal(dir, Direction::kUpgrade, error), 0) << error;
    EXPECT_EQ(dir.readBytes(categoryFileName(1)).size() % kNewRecordLength, 0u) << "converted";
    EXPECT_EQ(flagsOfCategories(dir), before) << "after the upgrade";
    ASSERT_EQ(runReal(dir, Direction::kDowngrade, error), 0) << error;
    EXPECT_EQ(dir.readBytes(categoryFileName(1)).size() % kOldRecordLength, 0u) << "downgraded";
    EXPECT_EQ(flagsOfCategories(dir), before) << "after the downgrade";
    EXPECT_FALSE(dir.exists("grtbook.tmp"));
  }
}

// An owner may set these flags on its own files, so the door's user, running the programs on its
// own database, keeps them as root does.
TEST(KeptFlagsPosix, TheDoorsUserKeepsTheFlagsOfItsOwnFiles) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the database to the door's user";
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  constexpr uid_t kNobody = 65534;
  test::TempDir dir;
  if (!keepsFlags(dir)) GTEST_SKIP() << "the file system of the test's directory keeps no flags";
  test::writeOldDatabase(dir);
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::chown(dir.path().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_TRUE(shell("chattr +dA " + dir.file("cat1.dat")));
  ASSERT_TRUE(shell("chattr +S " + dir.file("cat2.dat")));
  const std::map<std::string, std::string> before = flagsOfCategories(dir);
  for (const Direction direction : {Direction::kUpgrade, Direction::kDowngrade}) {
    SCOPED_TRACE(programName(direction));
    const test::ProgramForEveryone program(test::conversionProgram(direction));
    std::string error;
    ASSERT_EQ(runReal(dir, direction, error, program.path(), kNobody), 0) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(flagsOfCategories(dir), before);
  }
  EXPECT_EQ(dir.readBytes(categoryFileName(1)).size() % kOldRecordLength, 0u) << "downgraded";
}

// ext4 takes nodump and noatime, refuses no-copy-on-write outright and drops no-compression
// without a word: the probe says both, read back, and leaves the directory as it was, since the
// file it asks has no name.
TEST(KeptFlagsPosix, TheProbeOfAFileSystemNamesTheFlagsItRefusesOrDrops) {
  test::TempDir dir;
  struct statfs fs {};
  ASSERT_EQ(::statfs(dir.path().c_str(), &fs), 0);
  if (fs.f_type != EXT4_SUPER_MAGIC) GTEST_SKIP() << "the test's directory is not on ext4";
  PosixFileSystem posix;
  const std::shared_ptr<Directory> directory = posix.openDirectory(dir.path().string());
  const std::string path = dir.path().string();
  const FileInfo before = directory->info();

  EXPECT_NO_THROW(directory->probeKeptFlags(kNoDump | kNoAccessTime | kSynchronous));
  const auto refusal = [&](std::uint32_t kept) {
    try {
      directory->probeKeptFlags(kept);
    } catch (const OsError& error) {
      return std::string(error.what());
    }
    return std::string("taken");
  };
  EXPECT_EQ(refusal(kNoDump | kNoCopyOnWrite),
            "cannot give the flags dC to a new file in '" + path + "': Operation not supported");
  EXPECT_EQ(refusal(kNotCompressed), "cannot give the flags m to a new file in '" + path +
                                         "': the file system does not keep m");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{}) << "the file asked has no name";
  EXPECT_EQ(directory->info().modifiedNanoseconds, before.modifiedNanoseconds);

  // The new file itself, given the flags right after its create.
  std::unique_ptr<RecordFile> file = directory->createRecordFile("new", 4, 0644, before.owner);
  file->setKeptFlags(kNoDump | kNoAccessTime);
  EXPECT_EQ(file->flags().kept, kNoDump | kNoAccessTime);
  EXPECT_NE(lsattr(dir.file("new")).find("dA"), std::string::npos) << lsattr(dir.file("new"));
  file->setKeptFlags(kNoAccessTime);
  EXPECT_EQ(file->flags().kept, kNoAccessTime) << "a flag the old file lacks goes";
  EXPECT_THROW(file->setKeptFlags(kNoCopyOnWrite), OsError);
  file->close();
}

std::int64_t changeTime(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

class KeptFlagsRefusedTest : public ::testing::TestWithParam<Direction> {};

// No file system here refuses a flag an old file has, so the refusal is the platform's, injected:
// the scan asks before the question, on a file of its own, and the run ends there with the files
// untouched. A run the operator declines asks the same and touches nothing either.
TEST_P(KeptFlagsRefusedTest, AFlagTheFileSystemRefusesIsRefusedBeforeTheQuestion) {
  const Direction direction = GetParam();
  test::TempDir dir;
  if (!keepsFlags(dir)) GTEST_SKIP() << "the file system of the test's directory keeps no flags";
  test::writeOldDatabase(dir);
  PosixFileSystem posix;
  if (direction == Direction::kDowngrade) {
    ASSERT_EQ(test::runIn(dir, posix).end, RunEnd::kCompleted);
  }
  ASSERT_TRUE(shell("chattr +d " + dir.file("cat2.dat")));
  const test::DirectoryState before = test::readDirectoryState(dir.path());
  std::map<std::string, std::int64_t> changed;
  for (int k = 1; k <= 3; ++k) {
    changed[categoryFileName(k)] = changeTime(dir.file(categoryFileName(k)));
  }
  const auto expectUntouched = [&] {
    EXPECT_EQ(test::differences(before, test::readDirectoryState(dir.path())), "");
    for (int k = 1; k <= 3; ++k) {
      const std::string name = categoryFileName(k);
      EXPECT_EQ(changeTime(dir.file(name)), changed[name]) << name << "'s change time";
    }
    EXPECT_EQ(lsattr(dir.file("cat2.dat")).find('d'), 6u) << lsattr(dir.file("cat2.dat"));
  };

  int probes = 0;
  test::ObservedFileSystem refusing(posix, [&](const test::FileOperation& operation) {
    if (operation.kind != "probeflags") return;
    ++probes;
    throw OsError("give the flags d to a new file in", operation.name, EPERM);
  });
  {
    test::WorkingDirectory cwd(dir.path());
    test::FakeClock clock(2026, 12, 12, 14, 5, 9);
    test::ScriptedKeyboard keyboard({"P"});
    const test::Outcome outcome = test::runInProcess(refusing, clock, keyboard, direction);
    EXPECT_EQ(probes, 1);
    EXPECT_FALSE(outcome.end.has_value());
    EXPECT_FALSE(outcome.inThePass) << "refused by the scan";
    EXPECT_EQ(keyboard.waits(), 0) << "before the question";
    EXPECT_EQ(outcome.error,
              "'cat2.dat' has the inode flags d (lsattr shows them), which its converted file must "
              "keep: cannot give the flags d to a new file in '.': Operation not permitted; clear "
              "them (chattr -d cat2.dat) or run " +
                  std::string(programName(direction)) + " as a user who may set them");
  }
  expectUntouched();

  // The real probe, and the operator says no.
  {
    test::WorkingDirectory cwd(dir.path());
    test::FakeClock clock(2026, 12, 12, 14, 5, 9);
    test::ScriptedKeyboard keyboard({"n"});
    const test::Outcome outcome = test::runInProcess(posix, clock, keyboard, direction);
    EXPECT_EQ(outcome.end, RunEnd::kAborted) << outcome.error;
  }
  expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, KeptFlagsRefusedTest, test::kBothDirections,
                         test::directionName);

}  // namespace
}  // namespace grt
