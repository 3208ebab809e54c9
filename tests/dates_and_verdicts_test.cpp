// The real programs on databases whose codes are odd or whose run was stopped: what the operator
// is told before the question, after the screens, and by grtbook-inspect, and that --compare
// after a stopped run says what happened instead of blaming the order of the names.

#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "screen/screen_texts.h"
#include "support/built_programs.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/door_database.h"
#include "support/fast_clock.h"
#include "support/pty_runner.h"
#include "support/temp_dir.h"

namespace grt::test {
namespace {

// The environment of a program whose clock stands still at `moment` ("2026-12-12 14:05:09"), UTC.
std::vector<std::string> clockStoppedAt(const std::string& moment) {
  std::vector<std::string> environment{"TZ=UTC", "LC_ALL=C.UTF-8"};
  for (const std::string& entry : fastClockEnvironment(1)) {
    environment.push_back(entry.starts_with("FAKETIME=") ? "FAKETIME=" + moment : entry);
  }
  return environment;
}

struct Finished {
  ExitStatus status;
  std::string output;
  std::string errors;
  std::vector<std::string> lines;  // standard output, a line each
};

Finished runToEnd(const PtyProgram& program) {
  PtyRunner runner(program);
  std::optional<ExitStatus> status = runner.waitForExit(std::chrono::seconds(60));
  if (!status) throw std::runtime_error(program.path + " did not finish");
  Finished finished{*status, runner.output(), runner.errorOutput(), {}};
  std::istringstream out(finished.output);
  for (std::string line; std::getline(out, line);) finished.lines.push_back(line);
  return finished;
}

std::vector<NewCardRecord> cardsWithCodes(const std::vector<double>& codes) {
  std::vector<NewCardRecord> cards;
  for (double code : codes) cards.push_back(newCard(1, code, "earlier"));
  return cards;
}

// A stopped run's codes three hours after a clock that was set back: --backdate is refused before
// anything is drawn, with exit status 1 as any refusal of the scan, and no file changes; the
// inspector's estimate says how far ahead of the clock the new codes will start.
TEST(ClockBehindFiles, BackdateIsRefusedBeforeTheQuestionAndTheEstimateSaysHowFarAhead) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  TempDir dir;
  writeDoorDatabase(
      dir, {{"Birthday", convertedCategoryFile(cardsWithCodes({261212170500, 261212170501}))},
            {"Holidays", oldCategoryFile(2, {oldCard(1, "h1"), oldCard(1, "h2")})}});
  const DirectoryState before = readDirectoryState(dir.path());
  const std::vector<std::string> environment = clockStoppedAt("2026-12-12 14:05:09");

  Finished refused = runToEnd(PtyProgram{upgradeProgram(),
                                         {"--backdate", "door.cfg"},
                                         dir.path().string(),
                                         environment,
                                         Streams::pipes});
  EXPECT_EQ(refused.status.exitCode, 1) << refused.status.describe();
  EXPECT_EQ(refused.output, "") << "nothing drawn, nothing asked";
  EXPECT_EQ(refused.errors,
            "grtbook-upgrade: cat1.dat holds the date code 261212170501 (2026-12-12 17:05:01), "
            "after this machine's clock, which reads 2026-12-12 14:05:09: with --backdate the new "
            "cards would be dated after the clock; no file was changed\n"
            "grtbook-upgrade: set the clock right and run again, or run without --backdate: the "
            "new codes then go on one second apart from 261212170501\n");
  EXPECT_EQ(differences(before, readDirectoryState(dir.path())), "");

  Finished inspected = runToEnd(PtyProgram{inspectProgram(),
                                           {"cat1.dat", "cat2.dat"},
                                           dir.path().string(),
                                           environment,
                                           Streams::pipes});
  EXPECT_EQ(inspected.status.exitCode, 0) << inspected.errors;
  ASSERT_EQ(inspected.lines.size(), 3u) << inspected.output;
  EXPECT_EQ(inspected.lines[2],
            "2 active cards in 1 category: converting them takes about 2 seconds; the newest date "
            "code in the converted files, 261212170501 (2026-12-12 17:05:01) in cat1.dat, lies "
            "about 3 hours after this machine's clock (2026-12-12 14:05:09): the new codes will "
            "start about 3 hours ahead of the clock, one second apart, and --backdate is refused "
            "until the clock is set right");
}

// A card of 1999 reads as 2099: the inspector names it, and the run passes over its code alone
// and says so on standard error after its screens.
TEST(ClockBehindFiles, ACardOfAnotherCenturyIsNamedByTheInspectorAndAfterTheRun) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  TempDir dir;
  writeDoorDatabase(
      dir, {{"Birthday", convertedCategoryFile(cardsWithCodes({261212140500, 991231235959}))},
            {"Holidays", oldCategoryFile(2, {oldCard(1, "h1"), oldCard(1, "h2")})}});

  Finished inspected = runToEnd(PtyProgram{inspectProgram(),
                                           {"cat1.dat"},
                                           dir.path().string(),
                                           clockStoppedAt("2026-12-12 14:05:09"),
                                           Streams::pipes});
  EXPECT_EQ(inspected.lines,
            std::vector<std::string>{
                "cat1.dat: converted layout, header count 2, 2 cards (2 active); 1 card dated "
                "more than a day after this machine's clock, passed over by a conversion: card 2 "
                "(991231235959)"});
  Finished listed = runToEnd(PtyProgram{inspectProgram(),
                                        {"--cards", "cat1.dat"},
                                        dir.path().string(),
                                        clockStoppedAt("2026-12-12 14:05:09"),
                                        Streams::pipes});
  EXPECT_NE(listed.output.find("record 3: status 1 (active), 2099-12-31 23:59:59 (more than a day "
                               "after the clock: passed over), text1"),
            std::string::npos)
      << listed.output;

  PtyProgram upgrade{
      upgradeProgram(), {"--backdate", "door.cfg"}, dir.path().string(), fastClockEnvironment(20)};
  PtyRunner runner(upgrade);
  ASSERT_TRUE(runner.waitForOutput(kPromptText));
  runner.type("P");
  std::optional<ExitStatus> status = runner.waitForExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->exitCode, 0) << runner.output();
  // Standard error is broken between words to fit the terminal: its lines, joined by blanks.
  const std::string shown = linesJoinedByBlanks(runner.output());
  const std::size_t completed = shown.find("Conversion Completed.");
  const std::size_t note = shown.find(
      "grtbook-upgrade: cat1.dat: card 2 (record 3) has the date code 991231235959 "
      "(2099-12-31 23:59:59), more than a day after this machine's clock (");
  ASSERT_NE(completed, std::string::npos) << shown;
  ASSERT_NE(note, std::string::npos) << shown;
  EXPECT_LT(completed, note) << "said after the screens";
}

struct StopCase {
  const char* name;
  int signalNumber;
};

// A run stopped in its pass, by SIGTERM or by kill -9, leaves the first category converted and
// the others old: --compare says a run was stopped, never that the names are the wrong way round,
// and once the run is finished the comparison passes.
TEST(StoppedRunCompare, SaysTheRunWasStoppedAndPassesOnceItIsFinished) {
  GRTBOOK_SKIP_WITHOUT_FAST_CLOCK();
  const std::vector<CategoryFixture> database{
      {"First", oldCategoryFile(2, {oldCard(1, "f1"), oldCard(1, "f2")})},
      {"Second", oldCategoryFile(400, std::vector<OldCardRecord>(400, oldCard(1, "m")))},
      {"Third", oldCategoryFile(1, {oldCard(1, "t1")})},
  };
  for (const StopCase& c : {StopCase{"SIGTERM", SIGTERM}, StopCase{"kill -9", SIGKILL}}) {
    SCOPED_TRACE(c.name);
    TempDir backup;
    TempDir door;
    writeDoorDatabase(backup, database);
    writeDoorDatabase(door, database);
    {
      PtyProgram upgrade{
          upgradeProgram(), {"door.cfg"}, door.path().string(), fastClockEnvironment(20)};
      PtyRunner runner(upgrade);
      ASSERT_TRUE(runner.waitForOutput(kPromptText));
      runner.type("P");
      ASSERT_TRUE(runner.waitForOutput("Converting Second"));
      runner.sendSignal(c.signalNumber);
      std::optional<ExitStatus> status = runner.waitForExit();
      ASSERT_TRUE(status);
      ASSERT_EQ(status->signalNumber, c.signalNumber) << status->describe();
    }
    const std::vector<std::string> environment{"LC_ALL=C.UTF-8"};
    Finished compared = runToEnd(PtyProgram{inspectProgram(),
                                            {"--compare", backup.path().string(), "."},
                                            door.path().string(),
                                            environment,
                                            Streams::pipes});
    EXPECT_EQ(compared.status.exitCode, 1);
    EXPECT_EQ(compared.lines, (std::vector<std::string>{
                                  "./cat1.dat: all 2 cards carried",
                                  "./cat2.dat: is still in the old layout (594-byte records)",
                                  "./cat3.dat: is still in the old layout (594-byte records)"}));
    EXPECT_EQ(compared.errors,
              "grtbook-inspect: '.' holds categories in both layouts: a run was stopped here: run "
              "grtbook-upgrade again, then compare\n");

    // The other way round, the converted cat1.dat holds exactly the backup's cards (it has no
    // inactive one), and the check of a way back passes; but that is no sign that the names
    // were swapped.
    Finished swapped = runToEnd(PtyProgram{inspectProgram(),
                                           {"--compare", ".", backup.path().string()},
                                           door.path().string(),
                                           environment,
                                           Streams::pipes});
    EXPECT_EQ(swapped.errors.find("wrong way round"), std::string::npos) << swapped.errors;

    {
      PtyProgram again{
          upgradeProgram(), {"door.cfg"}, door.path().string(), fastClockEnvironment(200)};
      PtyRunner runner(again);
      ASSERT_TRUE(runner.waitForOutput(kPromptText));
      runner.type("P");
      std::optional<ExitStatus> status = runner.waitForExit(std::chrono::seconds(60));
      ASSERT_TRUE(status);
      ASSERT_EQ(status->exitCode, 0) << runner.output();
    }
    Finished finished = runToEnd(PtyProgram{inspectProgram(),
                                            {"--compare", backup.path().string(), "."},
                                            door.path().string(),
                                            environment,
                                            Streams::pipes});
    EXPECT_EQ(finished.status.exitCode, 0) << finished.output << finished.errors;
    EXPECT_EQ(finished.errors, "");
  }
}

}  // namespace
}  // namespace grt::test
