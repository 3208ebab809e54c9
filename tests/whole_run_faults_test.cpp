// Whole runs with one failing file operation, tried at every operation a run makes: after each
// failure every category file must still be whole under its own name, old or fully converted, and
// a second run must finish the job. Also the order in which a conversion makes its work durable.
// Both programs, the upgrade and the downgrade, run every case.

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <array>
#include <sstream>

#include "cards/card_records.h"
#include "platform/errors.h"
#include "run/run_sequence.h"
#include "support/both_directions.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/door_config_text.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/in_process_run.h"
#include "support/observed_file_system.h"
#include "support/scripted_keyboard.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;
using test::oldCard;
using test::oldCategoryFile;

constexpr int kCategories = 3;
const char* const kTemp = "grtbook.tmp";

// Three categories: counted cards among inactive ones and odd statuses, a card behind the count
// that must stay behind, and a category counting none although it holds an active card.
void writeOldDatabase(const test::TempDir& dir) {
  dir.writeText("door.cfg", test::doorConfigText("Sample BBS", "Since 1993",
                                                 {"Birthday", "Holidays", "Thank You"}));
  dir.writeBytes("cat1.dat", oldCategoryFile(2, {oldCard(1, "Happy birthday"), oldCard(0, "gone"),
                                                 oldCard(2, "odd"), oldCard(1, "Many returns"),
                                                 oldCard(1, "behind the count")}));
  dir.writeBytes("cat2.dat", oldCategoryFile(0, {oldCard(0, "gone"), oldCard(1, "uncounted")}));
  dir.writeBytes("cat3.dat",
                 oldCategoryFile(3, {oldCard(0, "gone"), oldCard(1, "Thanks"), oldCard(-1, "odd"),
                                     oldCard(1, "Cheers"), oldCard(1, "Ta")}));
}

test::FakeClock firstRunClock() { return test::FakeClock(2026, 12, 12, 14, 5, 9); }

using test::RunOutcome;

RunOutcome runOnce(FileSystem& files, test::FakeClock clock, Direction direction) {
  test::ScriptedKeyboard keyboard({"P"});
  return test::runInProcess(files, clock, keyboard, direction);
}

// The old database upgraded, to which the door has since added a card and dropped one; made once.
const std::array<Bytes, kCategories>& upgradedDatabase() {
  static const std::array<Bytes, kCategories> files = [] {
    test::TempDir dir;
    writeOldDatabase(dir);
    test::WorkingDirectory cwd(dir.path());
    SystemFileSystem system;
    if (runOnce(system, test::FakeClock(2026, 12, 1, 8, 0, 0), Direction::kUpgrade).end !=
        RunEnd::kCompleted) {
      throw std::runtime_error("the upgrade before the downgrade failed");
    }
    std::array<Bytes, kCategories> bytes;
    for (int k = 1; k <= kCategories; ++k) bytes[k - 1] = dir.readBytes(categoryFileName(k));
    NewRecordImage dropped = NewCardRecord{0, 261201080000, oldCard(0, "dropped").body}.encode();
    NewRecordImage added = NewCardRecord{1, 261205120000, oldCard(1, "added").body}.encode();
    bytes[0].insert(bytes[0].end(), dropped.begin(), dropped.end());
    bytes[0].insert(bytes[0].end(), added.begin(), added.end());
    return bytes;
  }();
  return files;
}

// The database the program of `direction` starts from: the old one, or its upgrade.
void writeDatabase(const test::TempDir& dir, Direction direction) {
  writeOldDatabase(dir);
  if (direction == Direction::kUpgrade) return;
  for (int k = 1; k <= kCategories; ++k) {
    dir.writeBytes(categoryFileName(k), upgradedDatabase()[k - 1]);
  }
}

// The files an uninterrupted run makes of the database.
std::array<Bytes, kCategories> referenceConversion(Direction direction) {
  test::TempDir dir;
  writeDatabase(dir, direction);
  test::WorkingDirectory cwd(dir.path());
  SystemFileSystem files;
  RunOutcome outcome = runOnce(files, firstRunClock(), direction);
  if (outcome.end != RunEnd::kCompleted) throw std::runtime_error("reference: " + outcome.error);
  std::array<Bytes, kCategories> files_;
  for (int k = 1; k <= kCategories; ++k) files_[k - 1] = dir.readBytes(categoryFileName(k));
  return files_;
}

// True when `bytes` is the conversion `reference` shows: the downgrade's byte for byte, the
// upgrade's but for its date codes, which depend on when a run stamped them.
bool sameConversion(const Bytes& bytes, const Bytes& reference, Direction direction) {
  return direction == Direction::kUpgrade ? test::sameConversion(bytes, reference)
                                          : bytes == reference;
}

// How a message after a stopped pass ends, by the number of categories the files show converted:
// from a failure before the first rename to a failed directory sync after the last.
std::string account(int converted, Direction direction) {
  const std::array<std::string, kCategories + 1> accounts = {
      "\nno category was converted; cat1.dat and the categories after it are as they were",
      "\nconverted: cat1.dat; cat2.dat and the categories after it are as they were",
      "\nconverted: cat1.dat, cat2.dat; cat3.dat is as it was",
      "\nconverted: cat1.dat, cat2.dat, cat3.dat",
  };
  return accounts[converted] + "\nrun " + programName(direction) + " again to finish the job";
}

class WholeRunFaults : public ::testing::TestWithParam<Direction> {};

// The message names the file of the failed operation, as logged ("write grtbook.tmp", "rename
// grtbook.tmp cat1.dat"), in quotes (a rename both of its files) and gives the operating
// system's reason.
bool namesFileAndReason(const std::string& message, const std::string& operation) {
  std::istringstream words(operation);
  std::string verb, name, newName;
  words >> verb >> name >> newName;
  const std::string named = "'" + name + "'" + (newName.empty() ? "" : " to '" + newName + "'");
  for (int error : {EACCES, EIO, ENOSPC, EXDEV}) {
    if (message.find(named + ": " + strerror(error)) != std::string::npos) return true;
  }
  return false;
}

TEST_P(WholeRunFaults, EveryFailingOperationLeavesEachCategoryWholeAndARunAgainFinishes) {
  const Direction direction = GetParam();
  const std::array<Bytes, kCategories> reference = referenceConversion(direction);

  std::array<bool, kCategories + 1> accountGiven{};
  for (int n = 1;; ++n) {
    test::TempDir dir;
    writeDatabase(dir, direction);
    const test::DirectoryState before = test::readDirectoryState(dir.path());
    test::WorkingDirectory cwd(dir.path());
    SystemFileSystem files;
    test::FaultyFileSystem faulty(files);
    faulty.failAt(n);

    RunOutcome first = runOnce(faulty, firstRunClock(), direction);
    if (!faulty.failed()) {
      ASSERT_EQ(first.end, RunEnd::kCompleted) << first.error;
      ASSERT_GT(n, 30) << "a run makes more file operations than that";
      break;
    }
    const std::string failed = faulty.log()[n - 1];
    SCOPED_TRACE("operation " + std::to_string(n) + " failed: " + failed);

    // The run ends with an error (exit status 1), whose message names the file and the reason.
    ASSERT_FALSE(first.end.has_value()) << "a failure was swallowed";
    EXPECT_FALSE(first.byASignal);
    EXPECT_TRUE(namesFileAndReason(first.error, failed)) << first.error;

    // Each category is whole under its own name: its old file or its complete conversion, the
    // converted ones first. Nothing else changed but, at most, a leftover temporary file.
    test::DirectoryState after = test::readDirectoryState(dir.path());
    bool stillOld = false;
    int converted = 0;
    for (int k = 1; k <= kCategories; ++k) {
      const std::string name = categoryFileName(k);
      ASSERT_TRUE(after.contains(name)) << name;
      const Bytes& bytes = after[name].bytes;
      bool old = bytes == before.at(name).bytes;
      EXPECT_TRUE(old || sameConversion(bytes, reference[k - 1], direction))
          << name << " is neither";
      EXPECT_TRUE(old || !stillOld) << name << " converted after an unconverted category";
      stillOld = stillOld || old;
      if (!old) ++converted;
      after[name] = before.at(name);
    }
    after.erase(kTemp);
    if (first.inThePass) {
      // The operator is told truly which categories are done.
      EXPECT_TRUE(first.error.ends_with(account(converted, direction))) << first.error;
      accountGiven[converted] = true;
    } else {
      EXPECT_EQ(converted, 0) << "a failure before the pass changed a category";
    }
    EXPECT_EQ(test::differences(before, after), "");

    // Without the fault, a run later in time finishes the job (with nothing left to convert, it
    // ends at the no-cards message).
    RunOutcome second = runOnce(files, test::FakeClock(2026, 12, 13, 9, 0, 0), direction);
    ASSERT_TRUE(second.end == RunEnd::kCompleted || (second.end == RunEnd::kNoCards && !stillOld))
        << second.error;
    for (int k = 1; k <= kCategories; ++k) {
      const std::string name = categoryFileName(k);
      EXPECT_TRUE(sameConversion(dir.readBytes(name), reference[k - 1], direction)) << name;
    }
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"cat1.dat", "cat2.dat", "cat3.dat", "door.cfg"}));
    if (::testing::Test::HasFatalFailure()) return;
  }
  // The faults reached every point of the pass: each account was given at least once.
  for (int converted = 0; converted <= kCategories; ++converted) {
    EXPECT_TRUE(accountGiven[converted]) << "no fault left " << converted << " converted";
  }
}

std::size_t indexOf(const std::vector<std::string>& log, const std::string& entry,
                    std::size_t from = 0) {
  for (std::size_t i = from; i < log.size(); ++i) {
    if (log[i] == entry) return i;
  }
  return log.size();
}

using DurabilityOrder = WholeRunFaults;

TEST_P(DurabilityOrder, EachCategoryIsSyncedBeforeItsRenameAndTheDirectoryAfter) {
  test::TempDir dir;
  writeDatabase(dir, GetParam());
  test::WorkingDirectory cwd(dir.path());
  SystemFileSystem files;
  test::FaultyFileSystem logged(files);
  ASSERT_EQ(runOnce(logged, firstRunClock(), GetParam()).end, RunEnd::kCompleted);
  const std::vector<std::string>& log = logged.log();

  for (int k = 1; k <= kCategories; ++k) {
    const std::string name = categoryFileName(k);
    SCOPED_TRACE(name);
    std::size_t rename = indexOf(log, std::string("rename ") + kTemp + " " + name);
    ASSERT_LT(rename, log.size());
    std::size_t create = rename;
    while (create > 0 && log[create] != std::string("create ") + kTemp) --create;
    ASSERT_EQ(log[create], std::string("create ") + kTemp);

    std::size_t sync = indexOf(log, std::string("sync ") + kTemp, create);
    std::size_t close = indexOf(log, std::string("close ") + kTemp, create);
    std::size_t lastWrite = create;
    for (std::size_t i = create; i < rename; ++i) {
      if (log[i] == std::string("write ") + kTemp) lastWrite = i;
    }
    EXPECT_LT(create, lastWrite);
    EXPECT_LT(lastWrite, sync);
    EXPECT_LT(sync, close);
    EXPECT_LT(close, rename);
    std::size_t syncDirectory = indexOf(log, "syncdir .", rename);
    ASSERT_LT(syncDirectory, log.size());
    EXPECT_EQ(indexOf(log, std::string("create ") + kTemp, rename) > syncDirectory, true)
        << "the directory is synced before the next category begins";
  }

  // A category file is only ever opened for reading and replaced whole by the rename: it is never
  // created, written or removed, so its name never stands empty or half written.
  for (const std::string& entry : log) {
    if (entry.find(" cat") == std::string::npos || entry.starts_with("rename ")) continue;
    EXPECT_TRUE(entry.starts_with("open ") || entry.starts_with("read ") ||
                entry.starts_with("examine ") || entry.starts_with("close ") ||
                entry.starts_with("attributes ") || entry.starts_with("flags "))
        << entry;
  }
}

using DirectorySwappedAway = WholeRunFaults;

// Where a system can work in a directory only by name (Windows), each step finds out whether the
// directory held was renamed or swapped away, and the error says only that. The run that stops
// on it says what to do, in its own program's name: a downgrade never tells the operator to run
// the upgrade.
TEST_P(DirectorySwappedAway, TheRunStopsWithAdviceInItsOwnProgramsName) {
  const Direction direction = GetParam();
  test::TempDir dir;
  writeDatabase(dir, direction);
  const std::array<Bytes, kCategories> before = {
      dir.readBytes("cat1.dat"), dir.readBytes("cat2.dat"), dir.readBytes("cat3.dat")};
  test::WorkingDirectory cwd(dir.path());
  SystemFileSystem files;
  test::ObservedFileSystem swapped(files, [](const test::FileOperation& operation) {
    if (operation.kind == "create") throw DirectoryReplaced(".");
  });
  const RunOutcome outcome = runOnce(swapped, firstRunClock(), direction);
  EXPECT_TRUE(outcome.inThePass);
  EXPECT_EQ(outcome.error,
            "'.' is no longer the directory it was when the run began; stop the door on every "
            "node and run " +
                std::string(programName(direction)) + " again" + account(0, direction));
  for (int k = 1; k <= kCategories; ++k)
    EXPECT_EQ(dir.readBytes(categoryFileName(k)), before[k - 1]);
}

INSTANTIATE_TEST_SUITE_P(BothWays, WholeRunFaults, test::kBothDirections, test::directionName);
INSTANTIATE_TEST_SUITE_P(BothWays, DirectorySwappedAway, test::kBothDirections,
                         test::directionName);
INSTANTIATE_TEST_SUITE_P(BothWays, DurabilityOrder, test::kBothDirections, test::directionName);

}  // namespace
}  // namespace grt
