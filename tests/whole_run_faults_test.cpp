// Whole runs with one failing file operation, tried at every operation a run makes: after each
// failure every category file must still be whole under its own name, old or fully converted, and
// a second run must finish the job. Also the order in which a conversion makes its work durable.

#include <errno.h>
#include <gtest/gtest.h>
#include <string.h>

#include <array>
#include <sstream>

#include "cards/card_records.h"
#include "run/run_sequence.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/door_config_text.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/in_process_run.h"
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
void writeDatabase(const test::TempDir& dir) {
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

RunOutcome runOnce(FileSystem& files, test::FakeClock clock) {
  test::ScriptedKeyboard keyboard({"P"});
  return test::runUpgrade(files, clock, keyboard);
}

// The files an uninterrupted run makes of the database.
std::array<Bytes, kCategories> referenceConversion() {
  test::TempDir dir;
  writeDatabase(dir);
  test::WorkingDirectory cwd(dir.path());
  SystemFileSystem files;
  RunOutcome outcome = runOnce(files, firstRunClock());
  if (outcome.end != RunEnd::kCompleted) throw std::runtime_error("reference: " + outcome.error);
  std::array<Bytes, kCategories> files_;
  for (int k = 1; k <= kCategories; ++k) files_[k - 1] = dir.readBytes(categoryFileName(k));
  return files_;
}

// How a message after a stopped pass ends, by the number of categories the files show converted:
// from a failure before the first rename to a failed directory sync after the last.
const std::array<std::string, kCategories + 1> kAccounts = {
    "\nno category was converted; cat1.dat and the categories after it are as they were"
    "\nrun grtbook-upgrade again to finish the job",
    "\nconverted: cat1.dat; cat2.dat and the categories after it are as they were"
    "\nrun grtbook-upgrade again to finish the job",
    "\nconverted: cat1.dat, cat2.dat; cat3.dat is as it was"
    "\nrun grtbook-upgrade again to finish the job",
    "\nconverted: cat1.dat, cat2.dat, cat3.dat"
    "\nrun grtbook-upgrade again to finish the job",
};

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

TEST(WholeRunFaults, EveryFailingOperationLeavesEachCategoryWholeAndARunAgainFinishes) {
  const std::array<Bytes, kCategories> reference = referenceConversion();

  std::array<bool, kCategories + 1> accountGiven{};
  for (int n = 1;; ++n) {
    test::TempDir dir;
    writeDatabase(dir);
    const test::DirectoryState before = test::readDirectoryState(dir.path());
    test::WorkingDirectory cwd(dir.path());
    SystemFileSystem files;
    test::FaultyFileSystem faulty(files);
    faulty.failAt(n);

    RunOutcome first = runOnce(faulty, firstRunClock());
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
      EXPECT_TRUE(old || test::sameConversion(bytes, reference[k - 1])) << name << " is neither";
      EXPECT_TRUE(old || !stillOld) << name << " converted after an unconverted category";
      stillOld = stillOld || old;
      if (!old) ++converted;
      after[name] = before.at(name);
    }
    after.erase(kTemp);
    if (first.inThePass) {
      // The operator is told truly which categories are done.
      EXPECT_TRUE(first.error.ends_with(kAccounts[converted])) << first.error;
      accountGiven[converted] = true;
    } else {
      EXPECT_EQ(converted, 0) << "a failure before the pass changed a category";
    }
    EXPECT_EQ(test::differences(before, after), "");

    // Without the fault, a run later in time finishes the job (with nothing left to convert, it
    // ends at the no-cards message).
    RunOutcome second = runOnce(files, test::FakeClock(2026, 12, 13, 9, 0, 0));
    ASSERT_TRUE(second.end == RunEnd::kCompleted || (second.end == RunEnd::kNoCards && !stillOld))
        << second.error;
    for (int k = 1; k <= kCategories; ++k) {
      const std::string name = categoryFileName(k);
      EXPECT_TRUE(test::sameConversion(dir.readBytes(name), reference[k - 1])) << name;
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

TEST(DurabilityOrder, EachCategoryIsSyncedBeforeItsRenameAndTheDirectoryAfter) {
  test::TempDir dir;
  writeDatabase(dir);
  test::WorkingDirectory cwd(dir.path());
  SystemFileSystem files;
  test::FaultyFileSystem logged(files);
  ASSERT_EQ(runOnce(logged, firstRunClock()).end, RunEnd::kCompleted);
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

}  // namespace
}  // namespace grt
