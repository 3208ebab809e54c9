// The real programs, run by root or by the door's user, against what another user can set up in
// the door's directory: a link that would lead root's run to a file the link's owner does not own,
// a directory whose default ACL would widen a converted file's rights, a read-only file with an
// attribute, a file something is mounted on. Each case ends with its status and a true message,
// no card lost and nothing touched outside what the scan showed, and a run after it (once what
// the message asks is done) that converts every category.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "cards/card_records.h"
#include "support/both_directions.h"
#include "support/built_programs.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/door_config_text.h"
#include "support/fast_clock.h"
#include "support/fast_upgrade.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;
using test::oldCard;

constexpr uid_t kNobody = 65534;  // the door's user
constexpr uid_t kDaemon = 1;      // a third user, named on every Debian system

// Only active cards, each header blank: the downgrade of such a file's conversion is the file.
std::vector<std::vector<OldCardRecord>> database() {
  return {{oldCard(1, "Happy birthday"), oldCard(1, "Many returns")},
          {oldCard(1, "Season's greetings")},
          {}};
}

Bytes oldFile(int k) {
  const std::vector<OldCardRecord> cards = database()[k - 1];
  return test::oldCategoryFile(static_cast<std::int16_t>(cards.size()), cards);
}

Bytes convertedFile(int k) {
  std::vector<NewCardRecord> cards;
  const std::vector<OldCardRecord> old = database()[k - 1];
  for (const OldCardRecord& card : old) cards.push_back({card.status, 0, card.body});
  return test::convertedCategoryFile(cards);
}

void writeDatabase(const test::TempDir& dir) {
  dir.writeText("door.cfg",
                test::doorConfigText("Sample BBS", "Since 1993", {"Birthday", "Holidays", "Any"}));
  for (int k = 1; k <= 3; ++k) dir.writeBytes(categoryFileName(k), oldFile(k));
}

using Ran = test::AnsweredRun;

// The real program in `dir`, answering P, as root or as `user`, started from `path`.
Ran run(const test::TempDir& dir, Direction direction, const std::string& path,
        std::optional<uid_t> user = {}) {
  return test::runAnsweringP(dir, direction, path, user);
}

// Every category holds its cards in the layout `direction` converts to.
void expectEveryCategoryConverted(const test::TempDir& dir, Direction direction) {
  for (int k = 1; k <= 3; ++k) {
    const Bytes now = dir.readBytes(categoryFileName(k));
    if (direction == Direction::kUpgrade) {
      EXPECT_TRUE(test::sameConversion(now, convertedFile(k))) << categoryFileName(k);
    } else {
      EXPECT_EQ(now, oldFile(k)) << categoryFileName(k);
    }
  }
}

// Every file under a directory, by its path there, with its bytes: what a run must not touch.
std::map<std::string, Bytes> filesUnder(const std::filesystem::path& directory) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(directory)) {
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files[std::filesystem::relative(entry.path(), directory).string()] =
          test::fileBytes(entry.path());
    }
  }
  return files;
}

// Every extended attribute of a file, by name, and its permission bits.
struct Rights {
  std::map<std::string, std::string> attributes;
  std::uint32_t mode = 0;
  bool operator==(const Rights&) const = default;
};

Rights rightsOf(const std::string& path) {
  Rights rights;
  char names[4096];
  const ssize_t length = ::listxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < length;) {
    const std::string name = names + at;
    at += static_cast<ssize_t>(name.size()) + 1;
    char value[4096];
    const ssize_t got = ::getxattr(path.c_str(), name.c_str(), value, sizeof value);
    rights.attributes[name] =
        std::string(value, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  }
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) rights.mode = st.st_mode & 07777;
  return rights;
}

void PrintTo(const Rights& rights, std::ostream* out) {
  *out << "mode " << std::oct << rights.mode << std::dec;
  for (const auto& [name, value] : rights.attributes) *out << ", " << name;
}

bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

void chownAll(const std::filesystem::path& path, uid_t user) {
  ASSERT_EQ(::lchown(path.c_str(), user, static_cast<gid_t>(user)), 0) << path;
}

// Unmounts what a case mounted, however the case ends: a mount left behind would keep the
// test's directory from being removed.
struct Unmount {
  std::string path;
  ~Unmount() {
    if (!path.empty()) ::umount2(path.c_str(), MNT_DETACH);
  }
};

struct Case {
  const char* what;
  std::optional<uid_t> runAs;  // none: root
  // A command that must work in the door's directory ({dir}), with a file "probe" there.
  std::string needs;
  // Sets the door's database up; `elsewhere` is a directory outside the door's.
  std::function<void(const test::TempDir& door, const test::TempDir& elsewhere, Unmount&)> setUp;
  std::string refusal;  // the message on standard error, without the program's name; empty: none
  // Does what the message asks.
  std::function<void(const test::TempDir& door, Direction, Unmount&)> mend;
};

// cat2.dat made a link of the door's user to `target`, outside the door's directory, which holds
// the door's category file as it is now, in a directory of the target's owner that only the
// owner may enter.
void linkToAnotherUsersFile(const test::TempDir& door, const test::TempDir& elsewhere,
                            uid_t targetOwner, const std::string& target) {
  const std::filesystem::path victim = elsewhere.path() / "victim";
  std::filesystem::create_directory(victim);
  elsewhere.writeBytes("victim/" + target, door.readBytes("cat2.dat"));
  chownAll(victim / target, targetOwner);
  chownAll(victim, targetOwner);
  ASSERT_EQ(::chmod(victim.c_str(), 0700), 0);
  std::filesystem::remove(door.path() / "cat2.dat");
  std::filesystem::create_symlink(victim / target, door.path() / "cat2.dat");
  chownAll(door.path() / "cat2.dat", kNobody);
}

// The door's own cat2.dat again in place of the link: what the door's user had before.
void restoreCategoryFile(const test::TempDir& door, const Bytes& bytes) {
  std::filesystem::remove(door.path() / "cat2.dat");
  door.writeBytes("cat2.dat", bytes);
  chownAll(door.path() / "cat2.dat", kNobody);
}

std::string linkRule(const std::string& fileOwner) {
  return "; a link is followed only when it belongs to root, to the user running the program or "
         "to the owner of the file it leads to, so the category is left alone (if the link is "
         "meant, give it to " +
         (fileOwner == "root" ? fileOwner : "root or to " + fileOwner) + " with chown -h)";
}

class OtherUsersFilesTest : public ::testing::TestWithParam<Direction> {};

TEST_P(OtherUsersFilesTest, EachCaseEndsTrueAndARunAfterItConvertsEveryCategory) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to set up the files of three users";
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  const Direction direction = GetParam();
  const std::string program = programName(direction);
  // The door's user runs it too: from a copy it can reach, wherever the build is.
  const test::ProgramForEveryone converter(test::conversionProgram(direction));
  Bytes cat2;  // cat2.dat as the case found it, in the layout the run converts from
  const Case cases[] = {
      {"root's run and the door user's link to root's file in a directory it cannot enter",
       {},
       "",
       [&](const test::TempDir& door, const test::TempDir& elsewhere, Unmount&) {
         linkToAnotherUsersFile(door, elsewhere, 0, "run.sh");
       },
       "'cat2.dat' leads to '{elsewhere}/victim/run.sh', a file of root, through the symbolic "
       "link 'cat2.dat' of nobody" +
           linkRule("root"),
       [&](const test::TempDir& door, Direction, Unmount&) { restoreCategoryFile(door, cat2); }},
      {"root's run and the door user's link to a third user's card file",
       {},
       "",
       [&](const test::TempDir& door, const test::TempDir& elsewhere, Unmount&) {
         linkToAnotherUsersFile(door, elsewhere, kDaemon, "cat5.dat");
       },
       "'cat2.dat' leads to '{elsewhere}/victim/cat5.dat', a file of daemon, through the "
       "symbolic link 'cat2.dat' of nobody" +
           linkRule("daemon"),
       [&](const test::TempDir& door, Direction, Unmount&) { restoreCategoryFile(door, cat2); }},
      {"root's own link through a directory the door user made a link to root's directory",
       {},
       "",
       [&](const test::TempDir& door, const test::TempDir& elsewhere, Unmount&) {
         linkToAnotherUsersFile(door, elsewhere, 0, "cat2.dat");
         std::filesystem::remove(door.path() / "cat2.dat");
         std::filesystem::create_symlink(elsewhere.path() / "victim", door.path() / "shared");
         chownAll(door.path() / "shared", kNobody);
         std::filesystem::create_symlink("shared/cat2.dat", door.path() / "cat2.dat");
       },
       "'cat2.dat' leads to '{elsewhere}/victim/cat2.dat', a file of root, through the "
       "symbolic link 'shared' of nobody" +
           linkRule("root"),
       [&](const test::TempDir& door, Direction, Unmount&) {
         std::filesystem::remove(door.path() / "shared");
         restoreCategoryFile(door, cat2);
       }},
      {"root's run and the door user's link to its own file in its own directory elsewhere",
       {},
       "",
       [&](const test::TempDir& door, const test::TempDir& elsewhere, Unmount&) {
         linkToAnotherUsersFile(door, elsewhere, kNobody, "cat2.dat");
         ASSERT_EQ(::chmod((elsewhere.path() / "victim").c_str(), 0755), 0);
       },
       "",
       {}},
      {"the door user's run and a third user's link to the door user's file", kNobody, "",
       [&](const test::TempDir& door, const test::TempDir& elsewhere, Unmount&) {
         linkToAnotherUsersFile(door, elsewhere, kNobody, "cat2.dat");
         ASSERT_EQ(::chmod((elsewhere.path() / "victim").c_str(), 0755), 0);
         chownAll(door.path() / "cat2.dat", kDaemon);
       },
       "'cat2.dat' leads to '{elsewhere}/victim/cat2.dat', a file of nobody, through the "
       "symbolic link 'cat2.dat' of daemon" +
           linkRule("nobody"),
       [&](const test::TempDir& door, Direction, Unmount&) { restoreCategoryFile(door, cat2); }},
      {"a directory whose default ACL would give a user the converted files",
       {},
       "setfacl -d -m u:daemon:rwx,g::r-x {dir} && setfacl -m u:daemon:r {dir}/probe",
       [&](const test::TempDir& door, const test::TempDir&, Unmount&) {
         ASSERT_TRUE(shell("setfacl -d -m u:daemon:rwx,g::r-x " + door.path().string()));
         ASSERT_EQ(::chmod(door.file("cat1.dat").c_str(), 0664), 0);
         // A file with an ACL of its own keeps exactly that one.
         ASSERT_TRUE(shell("setfacl -m u:daemon:r " + door.file("cat2.dat")));
       },
       "",
       {}},
      {"the door user's read-only file with a user attribute, converted by the door user",
       kNobody,
       "setfattr -n user.probe -v 1 {dir}/probe",
       [&](const test::TempDir& door, const test::TempDir&, Unmount&) {
         ASSERT_EQ(::chmod(door.file("cat1.dat").c_str(), 0444), 0);
         ASSERT_TRUE(shell("setfattr -n user.note -v kept " + door.file("cat1.dat")));
       },
       "",
       {}},
      {"a category file another file is mounted on",
       {},
       "touch {dir}/probe2 && mount --bind {dir}/probe {dir}/probe2 && umount {dir}/probe2",
       [&](const test::TempDir& door, const test::TempDir& elsewhere, Unmount& unmount) {
         elsewhere.writeBytes("other.dat", door.readBytes("cat2.dat"));
         ASSERT_TRUE(
             shell("mount --bind " + elsewhere.file("other.dat") + " " + door.file("cat2.dat")));
         unmount.path = door.file("cat2.dat");
       },
       "'cat2.dat' cannot be replaced: 'cat2.dat' is a mount point, another file mounted on it "
       "(with mount --bind, say), and nothing can be renamed over a mount point; unmount it "
       "(umount cat2.dat) and run the program again",
       [&](const test::TempDir& door, Direction, Unmount& unmount) {
         ASSERT_EQ(::umount(door.file("cat2.dat").c_str()), 0);
         unmount.path.clear();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir door;
    test::TempDir elsewhere;
    writeDatabase(door);
    if (direction == Direction::kDowngrade) {
      const Ran up = run(door, Direction::kUpgrade, test::upgradeProgram());
      ASSERT_EQ(up.exitCode, 0) << up.error;
    }
    if (!c.needs.empty()) {
      door.writeBytes("probe", Bytes(1, 0));
      std::string command = c.needs;
      for (std::size_t at; (at = command.find("{dir}")) != std::string::npos;) {
        command.replace(at, 5, door.path().string());
      }
      const bool supported = shell(command);
      std::filesystem::remove(door.path() / "probe");
      std::filesystem::remove(door.path() / "probe2");
      if (!supported) {
        std::printf("[ SKIPPED  ] %s: `%s` does not work here\n", c.what, command.c_str());
        continue;
      }
    }
    // The door's database belongs to its user, in the user's own directory.
    for (const auto& entry : std::filesystem::directory_iterator(door.path())) {
      chownAll(entry.path(), kNobody);
    }
    chownAll(door.path(), kNobody);
    ASSERT_EQ(::chmod(door.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0755), 0);
    cat2 = door.readBytes("cat2.dat");
    Unmount unmount;
    c.setUp(door, elsewhere, unmount);

    const test::DirectoryState before = test::readDirectoryState(door.path());
    const std::map<std::string, Bytes> outside = filesUnder(elsewhere.path());
    std::map<std::string, Rights> rights;
    for (int k = 1; k <= 3; ++k)
      rights[categoryFileName(k)] = rightsOf(door.file(categoryFileName(k)));

    const Ran ran = run(door, direction, converter.path(), c.runAs);

    if (!c.refusal.empty()) {
      std::string refusal = c.refusal;
      if (const std::size_t at = refusal.find("{elsewhere}"); at != std::string::npos) {
        refusal.replace(at, 11, elsewhere.path().string());
      }
      EXPECT_TRUE(filesUnder(elsewhere.path()) == outside)
          << "nothing is touched outside the door's";
      EXPECT_EQ(ran.exitCode, 1);
      EXPECT_EQ(ran.error, program + ": " + refusal + "\n");
      EXPECT_EQ(ran.output, "") << "refused before anything is drawn";
      EXPECT_EQ(test::differences(before, test::readDirectoryState(door.path())), "");
      c.mend(door, direction, unmount);
      const Ran after = run(door, direction, converter.path(), c.runAs);
      EXPECT_EQ(after.exitCode, 0) << after.error;
      EXPECT_EQ(after.error, "");
    } else {
      EXPECT_EQ(ran.exitCode, 0) << ran.error;
      EXPECT_EQ(ran.error, "");
      for (int k = 1; k <= 3; ++k) {
        const std::string name = categoryFileName(k);
        EXPECT_EQ(rightsOf(door.file(name)), rights[name]) << name << " keeps its rights exactly";
      }
      // A run after it has nothing left to do.
      const Ran again = run(door, direction, converter.path(), c.runAs);
      EXPECT_EQ(again.exitCode, 0) << again.error;
    }
    expectEveryCategoryConverted(door, direction);
    EXPECT_FALSE(door.exists("grtbook.tmp"));
  }
}

// The door's user runs a program from a copy it can reach, wherever the build lies. Started from
// a directory the user cannot enter, the program does not run, and the runner says why.
TEST(OtherUsersProgramTest, RunsFromACopyTheUserCanReachAndSaysWhyWhenItCannotRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a program as another user";
  const test::TempDir build;  // only root may enter it, as root's home
  const std::filesystem::path hidden = build.path() / "grtbook-upgrade";
  std::filesystem::copy_file(test::upgradeProgram(), hidden);
  test::PtyProgram program;
  program.arguments = {"--version"};
  program.streams = test::Streams::pipes;
  program.user = kNobody;
  program.group = static_cast<gid_t>(kNobody);

  program.path = hidden.string();
  if (test::programsEmulated()) {
    // The emulator starts, and fails to open the program.
    test::PtyRunner runner(program);
    const std::optional<test::ExitStatus> status = runner.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_NE(status->exitCode, 0);
  } else {
    try {
      test::PtyRunner runner(program);
      ADD_FAILURE() << "the program ran from a directory its user cannot enter";
    } catch (const std::runtime_error& failure) {
      EXPECT_EQ(std::string(failure.what()),
                "pty runner: cannot run '" + hidden.string() +
                    "' as user 65534 (group 65534): Permission denied (that user must be able "
                    "to enter every directory above the file)");
    }
  }

  const test::ProgramForEveryone copy(hidden.string());
  program.path = copy.path();
  test::PtyRunner runner(program);
  const std::optional<test::ExitStatus> status = runner.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exitCode, 0) << runner.errorOutput();
  EXPECT_EQ(runner.output().rfind("grtbook-upgrade ", 0), 0u) << runner.output();
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, OtherUsersFilesTest, test::kBothDirections,
                         test::directionName);

}  // namespace
}  // namespace grt
