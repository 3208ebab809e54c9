/*
 * Runs runConversion end to end in a temporary directory that is also the working directory. Every
 * file access goes through a FaultyFileSystem, which logs each operation and can fail a chosen
 * one, and input, time and output come from a scripted keyboard, a fake clock and a recording
 * screen console. Each test writes door.cfg and its category files, calls run with a command tail
 * and keys, and checks four things: the RunEnd, the screen rows, the bytes and entries left in the
 * directory, and the exit status that exitStatus maps from the RunEnd.
 */
#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include "cards/card_records.h"
#include "support/card_fixtures.h"
#include "support/door_config_text.h"
#include "support/fake_clock.h"
#include "support/faulty_file_system.h"
#include "support/screen_console.h"
#include "support/scripted_keyboard.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::Bytes;
using test::oldCard;
using test::oldCategoryFile;

// The BBS name and footer stay fixed so that only the category names vary; the k-th name is the
// category whose file is catk.dat.
std::string doorConfig(const std::vector<std::string>& names) {
  return test::doorConfigText("Sample BBS", "Since 12-24-93", names);
}

class RunSequenceTest : public ::testing::Test {
 protected:
  // The keyboard is replaced on each call so keys from an earlier run are not carried over. The
  // console and clock are kept, so a test that runs twice resets the console itself.
  RunEnd run(const std::string& commandTail, std::deque<std::string> keys = {}) {
    keyboard = test::ScriptedKeyboard(std::move(keys));
    Platform platform{commandTail, console, keyboard, clock, faulty};
    return runConversion(platform);
  }

  // Trailing empty rows are dropped so comparisons ignore the unused bottom of the screen, while
  // an empty row between texts (the one before the completion line) is kept.
  std::vector<std::string> rows() const {
    std::vector<std::string> result;
    for (int r = 1; r <= console.rowCount(); ++r) result.push_back(console.trimmedRow(r));
    while (!result.empty() && result.back().empty()) result.pop_back();
    return result;
  }

  // Each header count matches its active (status 1) cards: cat1 has two active cards and one
  // inactive one, cat2 has none, and cat3 has one.
  void writeThreeCategories() {
    dir.writeText("door.cfg", doorConfig({"Birthday", "Holidays", "Thank You"}));
    dir.writeBytes("cat1.dat",
                   oldCategoryFile(2, {oldCard(1, "a"), oldCard(0, "x"), oldCard(1, "b")}));
    dir.writeBytes("cat2.dat", oldCategoryFile(0, {oldCard(0, "y")}));
    dir.writeBytes("cat3.dat", oldCategoryFile(1, {oldCard(1, "c")}));
  }

  test::TempDir dir;
  // Members are built in declaration order: dir must exist before cwd moves into it, and files
  // before faulty wraps it.
  test::WorkingDirectory cwd{dir.path()};
  SystemFileSystem files;
  test::FaultyFileSystem faulty{files};
  test::ScreenConsole console;
  test::ScriptedKeyboard keyboard;
  test::FakeClock clock{2026, 12, 12, 14, 5, 9};
};

TEST_F(RunSequenceTest, AnEmptyCommandLineShowsOnlyTheUsageScreen) {
  EXPECT_EQ(run(""), RunEnd::kUsage);
  EXPECT_EQ(console.trimmedRow(12),
            "You must specify the name of the CFG file used with GRTBOOK.EXE");
  // An empty log proves the usage screen is decided before any file is touched.
  EXPECT_TRUE(faulty.log().empty()) << "no file is opened";
  EXPECT_EQ(exitStatus(RunEnd::kUsage), 2);
}

TEST_F(RunSequenceTest, NoActiveCardsShowsTheMessageAndPausesFiveSeconds) {
  dir.writeText("door.cfg", doorConfig({"Empty"}));
  Bytes empty = oldCategoryFile(0, {oldCard(0, "gone")});
  dir.writeBytes("cat1.dat", empty);
  EXPECT_EQ(run("door.cfg"), RunEnd::kNoCards);
  // Rows 1 to 12 are the title box and row 13 is the message, so nothing else is drawn.
  EXPECT_EQ(rows().size(), 13u);
  EXPECT_EQ(console.trimmedRow(13), std::string(22, ' ') + "There are no active cards to convert.");
  // The five-second pause goes through the fake clock and is not a key wait.
  EXPECT_EQ(clock.secondsSlept(), 5);
  EXPECT_EQ(keyboard.waits(), 0);
  EXPECT_EQ(dir.readBytes("cat1.dat"), empty);
  EXPECT_EQ(exitStatus(RunEnd::kNoCards), 0);
}

TEST_F(RunSequenceTest, AConfigurationWithoutCategoriesHasNoCards) {
  dir.writeText("door.cfg", doorConfig({}));
  EXPECT_EQ(run("door.cfg"), RunEnd::kNoCards);
  // Only door.cfg remains, so this run leaves no temporary or lock file behind.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"door.cfg"});
}

TEST_F(RunSequenceTest, AnyKeyButPEndsWithNothingChanged) {
  writeThreeCategories();
  Bytes before = dir.readBytes("cat1.dat");
  EXPECT_EQ(run("door.cfg", {"n"}), RunEnd::kAborted);
  EXPECT_EQ(console.trimmedRow(22),
            std::string(17, ' ') + "Press P to proceed, any other key to abort...");
  EXPECT_EQ(console.cursorRow(), 23);
  EXPECT_EQ(dir.readBytes("cat1.dat"), before);
  // The listing shows that neither grtbook.tmp nor a lock file is left after an abort.
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"cat1.dat", "cat2.dat", "cat3.dat", "door.cfg"}));
  EXPECT_EQ(exitStatus(RunEnd::kAborted), 3);
}

TEST_F(RunSequenceTest, ConvertsEveryCategoryInOrderAfterP) {
  writeThreeCategories();
  EXPECT_EQ(run("door.cfg", {"p"}), RunEnd::kCompleted);
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "Converting Birthday",
                        "Converting Holidays",
                        "Converting Thank You",
                        "",
                        "Conversion Completed.  This utility is no longer necessary!",
                    }));
  // cat2 had no active cards, so its converted file holds no cards and its inactive card is not
  // carried over.
  EXPECT_EQ(dir.readBytes("cat2.dat"), test::convertedCategoryFile({}));
  // Record 0 is the header. The date code reads yymmddhhmmss from the fake clock, with seconds 12
  // instead of the starting 9 because the clock has moved on during the pass.
  EXPECT_EQ(test::newRecords(dir.readBytes("cat3.dat"))[1].dateCode, 261212140512.0);
  EXPECT_FALSE(dir.exists("grtbook.tmp"));
  EXPECT_EQ(exitStatus(RunEnd::kCompleted), 0);
}

TEST_F(RunSequenceTest, ARunAgainSkipsConvertedCategoriesAndFinishesTheRest) {
  writeThreeCategories();
  ASSERT_EQ(run("door.cfg", {"p"}), RunEnd::kCompleted);
  Bytes converted = dir.readBytes("cat1.dat");
  dir.writeBytes("cat3.dat", oldCategoryFile(1, {oldCard(1, "c")}));  // as if never reached

  // A fresh console makes rows() show only the second run.
  console = test::ScreenConsole();
  // An upper-case P proceeds just as a lower-case one does.
  EXPECT_EQ(run("door.cfg", {"P"}), RunEnd::kCompleted);
  EXPECT_EQ(rows()[0], "Skipping Birthday (already converted)");
  EXPECT_EQ(rows()[1], "Skipping Holidays (already converted)");
  EXPECT_EQ(rows()[2], "Converting Thank You");
  EXPECT_EQ(dir.readBytes("cat1.dat"), converted);
  EXPECT_EQ(test::newRecords(dir.readBytes("cat3.dat")).size(), 2u);
}

TEST_F(RunSequenceTest, AProblemFileEndsTheRunBeforeAnythingIsDrawn) {
  writeThreeCategories();
  dir.writeBytes("cat2.dat", oldCategoryFile(-2, {}));
  std::filesystem::remove(dir.path() / "cat3.dat");
  // Both problems appear in one message, so every file is checked and the problems are gathered
  // before the run stops.
  try {
    run("door.cfg", {"p"});
    FAIL() << "ran";
  } catch (const std::exception& error) {
    std::string message = error.what();
    EXPECT_NE(message.find("'cat2.dat' has a negative card count (-2)"), std::string::npos);
    EXPECT_NE(message.find("cannot open 'cat3.dat', the file of category 3 ('Thank You' in "
                           "'door.cfg'): " +
                           missingCategoryReason()),
              std::string::npos)
        << message;
  }
  // The console may never have been written to, or may hold only blank rows.
  EXPECT_EQ(console.rowCount() == 0 || rows().empty(), true) << console.dump();
  EXPECT_EQ(keyboard.waits(), 0);
}

TEST_F(RunSequenceTest, AFailureInThePassSaysWhatIsConvertedAndHowToFinish) {
  writeThreeCategories();
  Bytes third = dir.readBytes("cat3.dat");
  // Find the write of the last category's card, then fail it.
  ASSERT_EQ(run("door.cfg", {"p"}), RunEnd::kCompleted);
  // failAt ends as the one-based position of the last write to grtbook.tmp. This holds because the
  // second run repeats the first run's sequence of operations.
  int failAt = 0;
  for (std::size_t i = 0; i < faulty.log().size(); ++i) {
    if (faulty.log()[i] == "write grtbook.tmp") failAt = static_cast<int>(i) + 1;
  }
  // The first run converted everything, so the old-layout files are written again.
  writeThreeCategories();
  // A new FaultyFileSystem starts its count from zero, just as the first run's did, so failAt
  // points at the same write.
  test::FaultyFileSystem failing{files};
  failing.failAt(failAt);  // the last write: the card of the last category
  keyboard = test::ScriptedKeyboard({"p"});
  Platform platform{"door.cfg", console, keyboard, clock, failing};
  try {
    runConversion(platform);
    FAIL() << "completed";
  } catch (const PassStopped& stopped) {
    EXPECT_EQ(std::string(stopped.what()),
              "cannot write 'grtbook.tmp': No space left on device\n"
              "converted: cat1.dat, cat2.dat; cat3.dat is as it was\n"
              "run grtbook-upgrade again to finish the job")
        << stopped.what();
  }
  // The category being converted when the write failed keeps its old bytes, and the temporary file
  // is removed.
  EXPECT_EQ(dir.readBytes("cat3.dat"), third);
  EXPECT_FALSE(dir.exists("grtbook.tmp"));
}

}  // namespace
}  // namespace grt
