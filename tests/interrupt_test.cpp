// Ctrl-C, Ctrl-\ or SIGTERM in the middle of the pass: the program unwinds, leaves the category it
// was converting as it was, gives the terminal back, says how to finish, and dies by the signal.
// The upgrade and the downgrade are stopped alike.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include "platform/errors.h"
#include "platform/posix/posix_clock.h"
#include "platform/signals.h"
#include "screen/screen_texts.h"
#include "support/both_directions.h"
#include "support/card_invariant.h"
#include "support/door_database.h"
#include "support/fast_clock.h"
#include "support/fast_upgrade.h"

namespace grt {
namespace {

using test::Bytes;
using test::oldCard;
using test::oldCategoryFile;

struct InterruptCase {
  std::string name;
  std::string typed;  // keys typed at the terminal, or empty to send the signal directly
  int signalNumber;
  std::string signalName;  // as the message names it
};

class InterruptTest : public ::testing::TestWithParam<Direction> {};

TEST_P(InterruptTest, StopsWithTheCategoryInProgressAsItWasAndSaysHowToFinish) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  const Direction direction = GetParam();
  const bool upgrade = direction == Direction::kUpgrade;
  const std::vector<InterruptCase> cases{
      {"Ctrl-C", "\x03", SIGINT, "SIGINT"},
      {"Ctrl-\\", "\x1c", SIGQUIT, "SIGQUIT"},
      {"SIGTERM", "", SIGTERM, "SIGTERM"},
  };
  // The second category would take many seconds even on the fast clock: it is always in
  // progress when its converting line appears. The downgrade waits for no clock, so its second
  // category holds as many cards as a category can.
  const std::vector<OldCardRecord> many(400, oldCard(1, "m"));
  const std::vector<test::CategoryFixture> database =
      upgrade ? std::vector<test::CategoryFixture>{
                    {"First", oldCategoryFile(1, {oldCard(0, "x"), oldCard(1, "f1")})},
                    {"Second", oldCategoryFile(400, many)},
                    {"Third", oldCategoryFile(1, {oldCard(1, "t1")})},
                }
              : std::vector<test::CategoryFixture>{
                    {"First", test::newCategoryFile(1, {test::newCard(0, 900310140509, "x"),
                                                        test::newCard(1, 900310140510, "f1")})},
                    {"Second", test::convertedCategoryFile(std::vector<NewCardRecord>(
                                   32000, test::newCard(1, 900310140511, "m")))},
                    {"Third",
                     test::convertedCategoryFile({test::newCard(1, 900310140512, "t1")})},
                };
  const Bytes firstConverted =
      upgrade ? test::convertedCategoryFile({NewCardRecord{1, 1, oldCard(1, "f1").body}})
              : oldCategoryFile(1, {oldCard(1, "f1")});

  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::writeDoorDatabase(dir, database);
    test::DirectoryState before = test::readDirectoryState(dir.path());

    test::PtyProgram program = test::upgradeWithFastClock(dir, 20, direction);
    program.allowCoreFiles = true;  // SIGQUIT's own action would leave one
    test::PtyRunner runner(program);
    ASSERT_TRUE(runner.waitForOutput(kPromptText));
    runner.type("P");
    ASSERT_TRUE(runner.waitForOutput("Converting Second"));
    if (c.typed.empty()) {
      runner.sendSignal(c.signalNumber);
    } else {
      runner.type(c.typed);
    }
    std::optional<test::ExitStatus> status = runner.waitForExit();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->signalNumber, c.signalNumber) << status->describe();
    EXPECT_FALSE(status->coreDumped) << "a core file among the card files";

    termios terminal = runner.terminalAttributes();
    EXPECT_TRUE(terminal.c_lflag & ICANON);
    EXPECT_TRUE(terminal.c_lflag & ECHO);

    test::DirectoryState after = test::readDirectoryState(dir.path());
    EXPECT_TRUE(upgrade ? test::sameConversion(after["cat1.dat"].bytes, firstConverted)
                        : after["cat1.dat"].bytes == firstConverted);
    EXPECT_EQ(after["cat2.dat"], before["cat2.dat"]) << "the category in progress is untouched";
    EXPECT_EQ(after["cat3.dat"], before["cat3.dat"]);
    EXPECT_EQ(after["door.cfg"], before["door.cfg"]);
    EXPECT_FALSE(after.contains("grtbook.tmp")) << "the partial temporary file is removed";
    EXPECT_EQ(after.size(), before.size());

    // The message is broken between words to fit the terminal: its lines, joined by blanks.
    const std::string shown = test::linesJoinedByBlanks(runner.output());
    const std::string name = programName(direction);
    EXPECT_NE(shown.find(name + ": stopped by " + c.signalName), std::string::npos) << shown;
    EXPECT_NE(shown.find("converted: cat1.dat; cat2.dat and the categories after it are as they "
                         "were"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("run " + name + " again to finish the job"), std::string::npos) << shown;
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, InterruptTest, test::kBothDirections, test::directionName);

// A signal that comes while a card is read or written, not during a wait, is only recorded; the
// next wait must see it instead of sleeping on, or the whole category would still be converted.
TEST(InterruptWaitTest, ASignalBetweenTwoWaitsStopsTheNextWait) {
  // In a child process: the recorded signal is process-wide and stays recorded.
  EXPECT_EXIT(
      {
        installInterruptHandlers();
        raise(SIGTERM);
        PosixClock clock;
        try {
          clock.sleepUntilNextSecond();
        } catch (const Interrupted& interrupted) {
          std::exit(interrupted.signalNumber() == SIGTERM ? 0 : 1);
        }
        std::exit(2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace grt
