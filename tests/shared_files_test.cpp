// The program is not always alone with its files: the door may still run on another node and take
// a card, a second run may be started in the same directory, and a pass may be finished later.
// In each case no card is lost: the card is in the converted file, or the door is kept out while
// its file is converted, or the run stops with a message and the file is as the door left it, and
// a run after it finishes the job. What needs users, links or the real program in a terminal is in
// shared_files_posix_test.cpp.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "cards/card_records.h"
#include "cards/category_conversion.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/observed_file_system.h"
#include "support/shared_run.h"
#include "support/system_files.h"

namespace grt {
namespace {

using test::Bytes;
using test::oldCard;
using test::oldCategoryFile;
using test::Outcome;
using test::runIn;

class SharedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::writeOldDatabase(dir); }

  std::string path(const std::string& name) const { return dir.file(name); }

  test::TempDir dir;
  SystemFileSystem files;
};

TEST_F(SharedFilesTest, ACardTheDoorTakesWhileThePromptWaitsIsConvertedToo) {
  Outcome outcome = runIn(dir, files, [&] { test::doorTakesCard(dir, "cat1.dat", "late card"); });
  ASSERT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
  auto records = test::newRecords(dir.readBytes("cat1.dat"));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].status, 3);
  EXPECT_EQ(records[3].body.bytes, oldCard(1, "late card").body.bytes);
}

// The door writes to a category at a chosen moment of its conversion. Where the category file is
// held open for its conversion (Windows' share mode) the door cannot write to it meanwhile and the
// conversion completes with what the file held; elsewhere the run stops before the rename. Either
// way the file stays as the door left it or holds all its cards converted, and a run after it
// converts the door's card too.
TEST(SharedFiles, ADoorWritingDuringTheConversionIsKeptOutOrStopsThePassAndLosesNothing) {
  SystemFileSystem files;
  struct Case {
    const char* when;
    std::string trigger;  // the operation before which the door writes
    int occurrence;       // which time that operation comes in the run
    bool whileHeld;       // the category file is open for the conversion then
    std::function<void(const test::TempDir&)> door;
  };
  auto takesCard = [](const test::TempDir& at) {
    test::doorTakesCard(at, "cat1.dat", "late card");
  };
  auto editsCard = [](const test::TempDir& at) {
    // The same size and count: only the modification time shows it.
    Bytes bytes = at.readBytes("cat1.dat");
    bytes[kOldRecordLength + 2] = 'B';
    at.writeBytes("cat1.dat", bytes);
  };
  // The conversion opens the category file after its last look at it: the last open of it before
  // the temporary file is created, counted in a run alone with its files.
  int conversionOpen = 0;
  {
    test::TempDir alone;
    test::writeOldDatabase(alone);
    int opens = 0;
    bool created = false;
    test::ObservedFileSystem counted(files, [&](const test::FileOperation& operation) {
      created = created || operation.describe() == "create grtbook.tmp";
      if (!created && operation.describe() == "open cat1.dat") conversionOpen = ++opens;
    });
    ASSERT_EQ(runIn(alone, counted).end, RunEnd::kCompleted);
    ASSERT_GT(conversionOpen, 0);
  }
  const Case cases[] = {
      {"between the last look at the file and its open for the conversion", "open cat1.dat",
       conversionOpen, false, takesCard},
      {"between two cards", "write grtbook.tmp", 2, true, takesCard},
      {"between two cards, editing one in place", "write grtbook.tmp", 2, true, editsCard},
      {"between the temporary file's sync and the rename", "close grtbook.tmp", 1, false,
       takesCard},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    test::TempDir dir;
    test::writeOldDatabase(dir);
    const test::DirectoryState before = test::readDirectoryState(dir.path());
    int seen = 0;
    bool doorGotIn = false;
    Bytes doorLeft;
    test::ObservedFileSystem door(files, [&](const test::FileOperation& operation) {
      if (operation.describe() == c.trigger && ++seen == c.occurrence) {
        try {
          c.door(dir);
          doorGotIn = true;
        } catch (const std::runtime_error&) {
          // Kept out: the door's open for writing fails, and it tries again later.
        }
        doorLeft = dir.readBytes("cat1.dat");
      }
    });

    Outcome outcome = runIn(dir, door);

    if (c.whileHeld && kHeldCategoryKeepsWritersOut) {
      EXPECT_FALSE(doorGotIn);
      EXPECT_EQ(doorLeft, before.at("cat1.dat").bytes);
      ASSERT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
      EXPECT_EQ(
          test::checkFinishedRun(test::convertedFrom(before), test::readDirectoryState(dir.path())),
          "");
      EXPECT_NO_THROW(dir.writeBytes("cat1.dat", dir.readBytes("cat1.dat")))
          << "the door gets in once the run lets go";
      continue;
    }
    EXPECT_TRUE(doorGotIn);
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
    EXPECT_EQ(test::checkARunAfterFinishes(dir), "");
  }
}

// A second run that is not kept out (a file system without locks) writes its own temporary file
// at a chosen moment. The first run never renames a file it did not write, nor removes it. Where
// the temporary file is held open without sharing while it is written (Windows), the second run
// cannot replace it before it is closed.
TEST(SharedFiles, ATemporaryFileOfAnotherRunIsNeverRenamedNorRemoved) {
  SystemFileSystem files;
  struct Case {
    const char* when;
    std::string trigger;
    bool whileHeld;  // the first run has the temporary file open then
    std::string message;
  };
  const Case cases[] = {
      {"between the check for a leftover and the create", "create grtbook.tmp", false,
       "cannot create 'grtbook.tmp': " + existingFileReason()},
      {"between the sync and the rename", "close grtbook.tmp", true,
       "'grtbook.tmp' was replaced by another program while 'cat1.dat' was being converted"},
  };
  const Bytes theirs = oldCategoryFile(0, {oldCard(1, "another run's file")});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    test::TempDir dir;
    test::writeOldDatabase(dir);
    bool done = false;
    bool secondGotIn = false;
    test::ObservedFileSystem second(files, [&](const test::FileOperation& operation) {
      if (!done && operation.describe() == c.trigger) {
        done = true;
        try {
          std::filesystem::remove(dir.path() / kTempFileName);
          dir.writeBytes(kTempFileName, theirs);
          secondGotIn = true;
        } catch (const std::exception&) {
          // Kept out by the first run's share mode.
        }
      }
    });
    const test::DirectoryState before = test::readDirectoryState(dir.path());

    Outcome outcome = runIn(dir, second);

    if (c.whileHeld && kHeldCategoryKeepsWritersOut) {
      EXPECT_FALSE(secondGotIn);
      EXPECT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
      EXPECT_EQ(
          test::checkFinishedRun(test::convertedFrom(before), test::readDirectoryState(dir.path())),
          "");
      continue;
    }
    EXPECT_TRUE(secondGotIn);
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
    EXPECT_EQ(test::checkARunAfterFinishes(dir), "");
  }
}

TEST_F(SharedFilesTest, ASecondRunInTheSameDirectoryIsRefusedBeforeItReadsACategory) {
  std::unique_ptr<DirectoryLock> first = files.openDirectory(dir.path().string())->lock();
  ASSERT_TRUE(first);
  const test::DirectoryState before = test::readDirectoryState(dir.path());
  std::vector<std::string> operations;
  test::ObservedFileSystem logged(files, [&](const test::FileOperation& operation) {
    operations.push_back(operation.describe());
  });

  Outcome outcome = runIn(dir, logged);

  EXPECT_FALSE(outcome.end.has_value());
  EXPECT_FALSE(outcome.inThePass);
  // The lock is this process's own, so no other run can be named: only that something holds it
  // (the directory's flock on POSIX, the lock file held open on Windows).
  EXPECT_TRUE(outcome.error.starts_with("another process ")) << outcome.error;
  EXPECT_NE(outcome.error.find(" holds "), std::string::npos) << outcome.error;
  EXPECT_TRUE(outcome.error.ends_with("; nothing was changed")) << outcome.error;
  for (const std::string& operation : operations) {
    EXPECT_EQ(operation.find("cat"), std::string::npos) << operation;
  }
  EXPECT_EQ(test::differences(before, test::readDirectoryState(dir.path())), "");

  first.reset();
  EXPECT_EQ(test::checkARunAfterFinishes(dir), "");
}

// A pass stopped after the categories with cards leaves old files that count none; a run later
// converts them, as an uninterrupted run would have.
TEST_F(SharedFilesTest, ARunFinishingAPassConvertsTheOldFilesThatCountNoCard) {
  const test::DirectoryState converted = test::convertedFrom(test::readDirectoryState(dir.path()));
  dir.writeBytes("cat1.dat", converted.at("cat1.dat").bytes);
  dir.writeBytes("cat2.dat", converted.at("cat2.dat").bytes);

  Outcome outcome = runIn(dir, files);

  EXPECT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
  EXPECT_EQ(test::checkFinishedRun(converted, test::readDirectoryState(dir.path())), "");
}

}  // namespace
}  // namespace grt
