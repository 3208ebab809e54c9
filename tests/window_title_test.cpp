// The pass keeps the terminal window's title on its progress, through the real program in a
// pseudo-terminal: the title that was there is kept before the first and given back at the end,
// however the run ends; the screen's cells are the pass's own; and a pipe gets none of it.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "screen/screen_texts.h"
#include "support/card_fixtures.h"
#include "support/door_database.h"
#include "support/fast_clock.h"
#include "support/fast_upgrade.h"
#include "support/terminal_screen.h"

namespace grt {
namespace {

using test::oldCard;
using test::oldCategoryFile;
using test::Streams;

struct TitleCase {
  const char* what;
  Direction direction;
  Streams streams;
  const char* term;
  bool interrupted;  // stopped by SIGINT in the second category
  bool titled;       // the title is kept, set and given back
};

// Upgrade fixtures are old-format files with leading counts of 2 and 30, which sum to the 32 the
// progress pattern expects. The downgrade's 1 + 5000 converted cards give its total of 5,001,
// shown with a thousands comma.
std::vector<test::CategoryFixture> database(Direction direction) {
  if (direction == Direction::kUpgrade) {
    return {{"First", oldCategoryFile(2, {oldCard(1, "f1"), oldCard(0, "x"), oldCard(1, "f2")})},
            {"Second", oldCategoryFile(30, std::vector<OldCardRecord>(30, oldCard(1, "s")))}};
  }
  return {{"First", test::convertedCategoryFile({test::newCard(1, 261213100000, "f1")})},
          {"Second", test::convertedCategoryFile(
                         std::vector<NewCardRecord>(5000, test::newCard(1, 261213100001, "s")))}};
}

TEST(WindowTitle, ShowsThePassProgressAndGivesTheTitleBack) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  const TitleCase cases[] = {
      {"the upgrade to its end", Direction::kUpgrade, Streams::terminal, "xterm", false, true},
      {"the upgrade stopped by Ctrl-C", Direction::kUpgrade, Streams::terminal, "xterm", true,
       true},
      {"the downgrade to its end", Direction::kDowngrade, Streams::terminal, "xterm-256color",
       false, true},
      {"output to a pipe", Direction::kUpgrade, Streams::pipes, "xterm", false, false},
      {"a dumb terminal", Direction::kUpgrade, Streams::terminal, "dumb", false, false},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::writeDoorDatabase(dir, database(c.direction));
    // The argument 20 is passed on as given. Each case then adds TERM and a UTF-8 locale to the
    // program's environment.
    test::PtyProgram program = test::upgradeWithFastClock(dir, 20, c.direction);
    program.environment.push_back(std::string("TERM=") + c.term);
    program.environment.push_back("LC_ALL=C.UTF-8");
    program.streams = c.streams;
    test::PtyRunner runner(program);
    // Through pipes the answer is sent at once and input closed. On a terminal the key is typed
    // only after the prompt shows.
    if (c.streams == Streams::pipes) {
      runner.sendInput("P");
      runner.closeInput();
    } else {
      ASSERT_TRUE(runner.waitForOutput(kPromptText)) << runner.output();
      runner.type("P");
    }
    // The signal comes only once the second category has begun, so title events from the first are
    // out before the give-back must run on the interrupted path.
    if (c.interrupted) {
      ASSERT_TRUE(runner.waitForOutput("Converting Second"));
      runner.sendSignal(SIGINT);
    }
    std::optional<test::ExitStatus> status = runner.waitForExit();
    ASSERT_TRUE(status) << runner.output();
    // A run that ends on its own must report signal number 0.
    EXPECT_EQ(status->signalNumber, c.interrupted ? SIGINT : 0) << status->describe();

    const std::string output = runner.output();
    test::TerminalScreen screen(output);
    // Untitled cases must carry neither an ESC ] introducer nor a 't' running straight into an
    // escape, and the screen must record no title events.
    if (!c.titled) {
      EXPECT_EQ(output.find("\x1b]"), std::string::npos) << output;
      EXPECT_EQ(output.find("t\x1b"), std::string::npos) << output;
      EXPECT_TRUE(screen.titleEvents().empty());
      continue;
    }
    EXPECT_TRUE(screen.unexpected().empty()) << screen.unexpected().front();
    const std::vector<std::string>& events = screen.titleEvents();
    // Three is the least a titled run can give: one keep, at least one set, one give back.
    ASSERT_GE(events.size(), 3u) << output;
    EXPECT_EQ(events.front(), "keep");
    EXPECT_EQ(events.back(), "give back");
    EXPECT_EQ(std::count(events.begin(), events.end(), "keep"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "give back"), 1);
    const std::string name = programName(c.direction);
    const std::string total = c.direction == Direction::kUpgrade ? "32" : "5,001";
    // For example, "name: cat2.dat, 1,200 of 5,001 cards, about 7 s left" matches. The "[0-9,]+"
    // admits thousands commas, and the time left is optional.
    const std::string progress =
        name + ": cat[12]\\.dat, [0-9,]+ of " + total + " cards(, about [0-9]+ s left)?";
    // Only the events between the first and the last are checked, each of which must be a progress
    // set.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
      EXPECT_TRUE(std::regex_match(events[i], std::regex("set " + progress))) << events[i];
    }
    if (c.direction == Direction::kUpgrade) {
      // Each card waits for its second: the time left is there while cards remain.
      EXPECT_NE(events[1].find(" s left"), std::string::npos) << events[1];
      EXPECT_EQ(screen.row(1), "Converting First");
      EXPECT_EQ(screen.row(2), "Converting Second");
    }
    // Only a finished upgrade reaches the blank row 3 and the completion text on row 4.
    if (c.direction == Direction::kUpgrade && !c.interrupted) {
      EXPECT_EQ(screen.row(3), "");
      EXPECT_EQ(screen.row(4), kCompletionText);
    }
  }
}

}  // namespace
}  // namespace grt
