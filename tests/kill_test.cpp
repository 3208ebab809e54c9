// A kill at any moment of the pass loses no card: each category file holds its old bytes or its
// whole conversion, and running the program again finishes the job. Both programs, the upgrade
// and the downgrade, are killed at the same points.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/posix/posix_files.h"
#include "run/run_sequence.h"
#include "screen/screen_texts.h"
#include "support/both_directions.h"
#include "support/card_invariant.h"
#include "support/door_database.h"
#include "support/fake_clock.h"
#include "support/fast_clock.h"
#include "support/fast_upgrade.h"
#include "support/observed_file_system.h"
#include "support/screen_console.h"
#include "support/scripted_keyboard.h"

namespace grt {
namespace {

using namespace std::chrono_literals;
using test::CategoryFixture;
using test::DirectoryState;
using test::oldCard;
using test::oldCategoryFile;

// Cards before, between and behind inactive ones, a category of none, and an active card behind
// the count that is never carried over.
std::vector<CategoryFixture> database() {
  return {
      {"Birthday", oldCategoryFile(4, {oldCard(1, "b1"), oldCard(0, "x"), oldCard(1, "b2"),
                                       oldCard(1, "b3"), oldCard(2, "y"), oldCard(1, "b4")})},
      {"Empty", oldCategoryFile(0, {oldCard(0, "z")})},
      {"Holidays", oldCategoryFile(5, {oldCard(1, "h1"), oldCard(1, "h2"), oldCard(1, "h3"),
                                       oldCard(1, "h4"), oldCard(1, "h5"), oldCard(1, "late")})},
      {"Thank You", oldCategoryFile(3, {oldCard(0, "w"), oldCard(1, "t1"), oldCard(1, "t2"),
                                        oldCard(-1, "v"), oldCard(1, "t3")})},
  };
}

// Answers P and runs the pass in this process, on a clock that never waits.
RunEnd runInProcess(const test::TempDir& dir, FileSystem& files, Direction direction) {
  test::WorkingDirectory cwd(dir.path());
  test::ScreenConsole console;
  test::ScriptedKeyboard keyboard({"P"});
  test::FakeClock clock{2026, 3, 10, 14, 5, 9};
  Platform platform{"door.cfg", console, keyboard, clock, files};
  return runConversion(platform, direction);
}

// The database the program of `direction` starts from: `categories` as they are, or their
// upgrade.
void writeDatabase(const test::TempDir& dir, Direction direction,
                   const std::vector<CategoryFixture>& categories) {
  test::writeDoorDatabase(dir, categories);
  if (direction == Direction::kUpgrade) return;
  PosixFileSystem files;
  if (runInProcess(dir, files, Direction::kUpgrade) != RunEnd::kCompleted) {
    throw std::runtime_error("the upgrade before the downgrade failed");
  }
}

// The directory as an uninterrupted run leaves it.
DirectoryState convertedDatabase(Direction direction,
                                 const std::vector<CategoryFixture>& categories) {
  test::TempDir dir;
  writeDatabase(dir, direction, categories);
  PosixFileSystem files;
  runInProcess(dir, files, direction);
  return test::readDirectoryState(dir.path());
}

void restore(const test::TempDir& dir, const DirectoryState& state) {
  for (const auto& [name, file] : state) {
    dir.writeBytes(name, file.bytes);
    std::filesystem::permissions(dir.file(name), std::filesystem::perms(file.permissions));
  }
}

// A kill stops the program between two calls into the file system, so the directory as it is
// before each call, and after the last, is every state a kill can leave.
class KillTest : public ::testing::TestWithParam<Direction> {};

TEST_P(KillTest, EveryInstantOfARunLeavesEachCategoryOldOrWhollyConverted) {
  const Direction direction = GetParam();
  const DirectoryState converted = convertedDatabase(direction, database());
  test::TempDir dir;
  writeDatabase(dir, direction, database());
  const DirectoryState before = test::readDirectoryState(dir.path());

  std::vector<std::pair<std::string, DirectoryState>> instants;
  PosixFileSystem posix;
  test::ObservedFileSystem observed(posix, [&](const test::FileOperation& operation) {
    instants.emplace_back("before " + operation.describe(), test::readDirectoryState(dir.path()));
  });
  ASSERT_EQ(runInProcess(dir, observed, direction), RunEnd::kCompleted);
  instants.emplace_back("at the end", test::readDirectoryState(dir.path()));

  int betweenSyncAndRename = 0;
  for (std::size_t i = 0; i < instants.size(); ++i) {
    const auto& [when, state] = instants[i];
    SCOPED_TRACE("killed " + when + " (instant " + std::to_string(i) + ")");
    EXPECT_EQ(test::checkStoppedRun(before, converted, state), "");
    if (when.starts_with("before rename")) {
      // Between the temporary file's sync and the rename come only closes and the last looks,
      // one of them through a fresh open of the category file that reads its header.
      std::size_t j = i - 1;
      while (j > 0 && (instants[j].first.starts_with("before close") ||
                       instants[j].first.starts_with("before examine") ||
                       instants[j].first.starts_with("before open") ||
                       instants[j].first.starts_with("before read") ||
                       instants[j].first.starts_with("before exists"))) {
        --j;
      }
      if (instants[j].first.starts_with("before sync")) ++betweenSyncAndRename;
    }

    test::TempDir again;
    restore(again, state);
    PosixFileSystem files;
    RunEnd end = runInProcess(again, files, direction);
    EXPECT_TRUE(end == RunEnd::kCompleted || end == RunEnd::kNoCards);
    EXPECT_EQ(test::checkFinishedRun(converted, test::readDirectoryState(again.path())), "");
  }
  // Every category, the empty one too, is synced, both files closed, and then renamed.
  EXPECT_EQ(betweenSyncAndRename, static_cast<int>(database().size()));
}

class RealKillTest : public ::testing::TestWithParam<Direction> {
 protected:
  static constexpr int kSpeedUp = 100;

  // The downgrade's pass does not wait for a clock: its categories hold enough cards for a pass
  // that kills can fall inside.
  static std::vector<CategoryFixture> categories() {
    std::vector<CategoryFixture> categories = database();
    if (GetParam() == Direction::kUpgrade) return categories;
    for (CategoryFixture& category : categories) {
      std::vector<OldCardRecord> cards(3000, oldCard(1, category.name));
      cards.push_back(oldCard(0, "dropped"));
      category.file = oldCategoryFile(static_cast<std::int16_t>(cards.size() - 1), cards);
    }
    return categories;
  }

  // Starts the program, answers P, waits for the pass to begin, lets `stopAt` pick the moment,
  // kills, checks what is left, then runs the program again to the end and checks the result.
  // Returns how many category files the kill left converted.
  template <typename StopAt>
  int killAndFinish(const std::string& point, StopAt stopAt) {
    SCOPED_TRACE("kill point: " + point);
    test::TempDir dir;
    restore(dir, start_);
    const DirectoryState before = test::readDirectoryState(dir.path());
    {
      test::PtyRunner runner(test::upgradeWithFastClock(dir, kSpeedUp, GetParam()));
      EXPECT_TRUE(runner.waitForOutput(kPromptText));
      runner.type("P");
      EXPECT_TRUE(runner.waitForOutput("Converting "));
      stopAt(runner);
      runner.sendSignal(SIGKILL);
      EXPECT_TRUE(runner.waitForExit());
    }
    DirectoryState left = test::readDirectoryState(dir.path());
    EXPECT_EQ(test::checkStoppedRun(before, converted_, left), "");
    int converted = 0;
    for (const auto& [name, state] : before) converted += left[name] != state;

    // A key typed before the prompt still answers it; with nothing left to convert it goes unused.
    test::PtyRunner again(test::upgradeWithFastClock(dir, kSpeedUp, GetParam()));
    again.type("P");
    std::optional<test::ExitStatus> status = again.waitForExit();
    EXPECT_TRUE(status && status->exitCode == 0) << (status ? status->describe() : "hung");
    EXPECT_EQ(test::checkFinishedRun(converted_, test::readDirectoryState(dir.path())), "");
    return converted;
  }

  // The database before the pass and after it, made once: the kills restore it.
  const DirectoryState start_ = [] {
    test::TempDir dir;
    writeDatabase(dir, GetParam(), categories());
    return test::readDirectoryState(dir.path());
  }();
  const DirectoryState converted_ = [this] {
    test::TempDir dir;
    restore(dir, start_);
    PosixFileSystem files;
    runInProcess(dir, files, GetParam());
    return test::readDirectoryState(dir.path());
  }();
};

TEST_P(RealKillTest, KilledAtAnyMomentTheProgramLosesNoCard) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  // How long an uninterrupted pass takes here, so the kill points cover it whatever the machine.
  auto passTime = 0ms;
  {
    test::TempDir dir;
    restore(dir, start_);
    test::PtyRunner runner(test::upgradeWithFastClock(dir, kSpeedUp, GetParam()));
    ASSERT_TRUE(runner.waitForOutput(kPromptText));
    runner.type("P");
    ASSERT_TRUE(runner.waitForOutput("Converting "));
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(runner.waitForExit());
    passTime = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(test::checkFinishedRun(converted_, test::readDirectoryState(dir.path())), "");
  }

  std::vector<int> convertedAtKill;
  // The moment each category's converting line appears: its file has not been opened yet.
  for (const CategoryFixture& category : categories()) {
    convertedAtKill.push_back(
        killAndFinish("at Converting " + category.name,
                      [&](test::PtyRunner& r) { EXPECT_TRUE(r.waitForOutput(category.name)); }));
  }
  // Moments evenly over the pass, and a few more at the same spacing beyond its end, where the
  // program may still be finishing when the measured pass was quicker than this one.
  constexpr int kInsideThePass = 28;
  constexpr int kBeyondItsEnd = 4;
  for (int i = 0; i < kInsideThePass + kBeyondItsEnd; ++i) {
    auto delay = passTime * i / kInsideThePass;
    convertedAtKill.push_back(
        killAndFinish(std::to_string(delay.count()) + " ms into the pass",
                      [&](test::PtyRunner&) { std::this_thread::sleep_for(delay); }));
  }

  const int count = static_cast<int>(categories().size());
  EXPECT_TRUE(std::any_of(convertedAtKill.begin(), convertedAtKill.end(), [&](int converted) {
    return converted > 0 && converted < count;
  })) << "the kills must fall inside the pass, not only before or after it";
}

INSTANTIATE_TEST_SUITE_P(BothWays, KillTest, test::kBothDirections, test::directionName);
INSTANTIATE_TEST_SUITE_P(BothWays, RealKillTest, test::kBothDirections, test::directionName);

}  // namespace
}  // namespace grt
