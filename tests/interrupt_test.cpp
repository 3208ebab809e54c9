// Ctrl-C, Ctrl-\ or SIGTERM in the middle of the pass: the program unwinds, leaves the category it
// was converting as it was, gives the terminal back, says how to finish, and dies by the signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include "platform/errors.h"
#include "platform/posix/system_clock.h"
#include "platform/signals.h"
#include "screen/screen_texts.h"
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

TEST(InterruptTest, StopsWithTheCategoryInProgressAsItWasAndSaysHowToFinish) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  const std::vector<InterruptCase> cases{
      {"Ctrl-C", "\x03", SIGINT, "SIGINT"},
      {"Ctrl-\\", "\x1c", SIGQUIT, "SIGQUIT"},
      {"SIGTERM", "", SIGTERM, "SIGTERM"},
  };
  // The second category would take many seconds even on the fast clock: it is always in
  // progress when its converting line appears.
  std::vector<OldCardRecord> many(400, oldCard(1, "m"));
  const std::vector<test::CategoryFixture> database{
      {"First", oldCategoryFile(1, {oldCard(0, "x"), oldCard(1, "f1")})},
      {"Second", oldCategoryFile(400, many)},
      {"Third", oldCategoryFile(1, {oldCard(1, "t1")})},
  };
  const Bytes firstConverted =
      test::convertedCategoryFile({NewCardRecord{1, 1, oldCard(1, "f1").body}});

  for (const InterruptCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::writeDoorDatabase(dir, database);
    test::DirectoryState before = test::readDirectoryState(dir.path());

    test::PtyProgram program = test::upgradeWithFastClock(dir, 20);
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
    EXPECT_TRUE(test::sameConversion(after["cat1.dat"].bytes, firstConverted));
    EXPECT_EQ(after["cat2.dat"], before["cat2.dat"]) << "the category in progress is untouched";
    EXPECT_EQ(after["cat3.dat"], before["cat3.dat"]);
    EXPECT_EQ(after["door.cfg"], before["door.cfg"]);
    EXPECT_FALSE(after.contains("grtbook.tmp")) << "the partial temporary file is removed";
    EXPECT_EQ(after.size(), before.size());

    std::string shown = runner.output();
    EXPECT_NE(shown.find("grtbook-upgrade: stopped by " + c.signalName), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("converted: cat1.dat; cat2.dat and the categories after it are as they "
                         "were"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("run grtbook-upgrade again to finish the job"), std::string::npos)
        << shown;
  }
}

// A signal that comes while a card is read or written, not during a wait, is only recorded; the
// next wait must see it instead of sleeping on, or the whole category would still be converted.
TEST(InterruptTest, ASignalBetweenTwoWaitsStopsTheNextWait) {
  // In a child process: the recorded signal is process-wide and stays recorded.
  EXPECT_EXIT(
      {
        installInterruptHandlers();
        raise(SIGTERM);
        SystemClock clock;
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
