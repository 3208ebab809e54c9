// The codes of whole runs on the machine's own local time, in a time zone of the test's choosing:
// after the codes already in the database, and with --backdate up to the operator's key.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_records.h"
#include "cards/card_stamps.h"
#include "platform/errors.h"
#include "platform/posix/posix_clock.h"
#include "platform/signals.h"
#include "run/run_sequence.h"
#include "support/card_fixtures.h"
#include "support/card_invariant.h"
#include "support/door_database.h"
#include "support/in_process_run.h"
#include "support/scripted_keyboard.h"
#include "support/system_files.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"

namespace grt {
namespace {

using test::newCard;
using test::oldCard;
using test::oldCategoryFile;

// The machine's clock in a time zone of the test's choosing, moving only when the run sleeps: the
// autumn change is real here, not a step the test makes. It can stop the run by a signal at its
// n-th wait, as Ctrl-C stops a real one in its sleep.
class ZoneClock : public Clock {
 public:
  // The first reading is this moment in UTC, shown in `zone`'s local time.
  ZoneClock(const char* zone, int year, int month, int day, int hour, int minute, int second)
      : zone_(zone) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / static_cast<unsigned>(month) /
                        static_cast<unsigned>(day)};
    seconds_ = (sys_seconds{date} + hours{hour} + minutes{minute} + seconds{second})
                   .time_since_epoch()
                   .count();
  }

  ClockReading now() override { return readingAt(static_cast<std::time_t>(seconds_)); }
  void sleepUntilNextSecond() override {
    if (++waits_ == interruptAt_) throw Interrupted(kInterruptSignal);
    ++seconds_;
    ++slept_;
  }
  void sleepSeconds(std::int32_t seconds) override {
    seconds_ += seconds;
    slept_ += seconds;
  }

  void interruptAtWait(int n) { interruptAt_ = n; }
  std::int64_t secondsSlept() const { return slept_; }
  void moveBy(std::int64_t seconds) { seconds_ += seconds; }

 private:
  test::ScopedTimeZone zone_;
  std::int64_t seconds_ = 0;
  std::int64_t slept_ = 0;
  int waits_ = 0;
  int interruptAt_ = 0;
};

// The codes of the cards of the given categories, in order.
std::vector<double> codesOf(const test::TempDir& dir, std::vector<const char*> names) {
  std::vector<double> codes;
  for (const char* name : names) {
    std::vector<NewCardRecord> records = test::newRecords(dir.readBytes(name));
    for (std::size_t r = 1; r < records.size(); ++r) codes.push_back(records[r].dateCode);
  }
  return codes;
}

std::vector<NewCardRecord> cardsWithCodes(const std::vector<double>& codes) {
  std::vector<NewCardRecord> cards;
  for (double code : codes) cards.push_back(newCard(1, code, "earlier"));
  return cards;
}

struct RunCodesCase {
  const char* what;
  const char* zone;
  std::vector<int> utc;        // the clock's first reading: year, month, day, hour, minute, second
  std::vector<double> before;  // the codes of cat1.dat, converted by a run before
  int cards;                   // the active cards of cat2.dat, still to convert
  bool backdate;
  std::vector<double> codes;  // what cat2.dat's cards get
  std::int64_t secondsSlept;
};

// Every code a run gives comes after every code already in the database, and with --backdate
// the cards take the seconds up to the key's without waiting, as far as that rule lets them.
TEST(CardStamps, ComeAfterTheDatabasesCodesAndBackdateUpToTheKey) {
  const RunCodesCase cases[] = {
      {"backdated, a fresh database: the last card has the key's second",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {},
       4,
       true,
       {261212140506, 261212140507, 261212140508, 261212140509},
       0},
      {"backdated over higher codes of an earlier run: the cards after the key's second wait",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {261212140506, 261212140507},
       4,
       true,
       {261212140508, 261212140509, 261212140510, 261212140511},
       2},
      {"backdated across midnight: counted back into the day before",
       "UTC",
       {2026, 12, 13, 0, 0, 2},
       {},
       5,
       true,
       {261212235958, 261212235959, 261213000000, 261213000001, 261213000002},
       0},
      {"backdated in the hour the autumn change repeats: counted back on the calendar",
       "Europe/Berlin",
       {2026, 10, 25, 1, 0, 1},  // 02:00:01 winter time, an hour after 02:00:01 summer time
       {},
       4,
       true,
       {261025015958, 261025015959, 261025020000, 261025020001},
       0},
      {"stopped in summer time, run again after the clock fell back: the codes go on rising",
       "Europe/Berlin",
       {2026, 10, 25, 1, 59, 57},  // 02:59:57 winter time
       {261025025958, 261025025959, 261025030000, 261025030001, 261025030002},
       3,
       false,
       {261025030003, 261025030004, 261025030005},
       3},
      {"a code of 1999 (read as 2099) is far ahead of the clock: it is not followed",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {991231235959},
       2,
       false,
       {261212140510, 261212140511},
       2},
  };
  for (const RunCodesCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WorkingDirectory cwd(dir.path());
    std::vector<OldCardRecord> cards;
    for (int i = 0; i < c.cards; ++i) cards.push_back(oldCard(1, "card " + std::to_string(i)));
    test::writeDoorDatabase(
        dir, {{"Birthday", test::convertedCategoryFile(cardsWithCodes(c.before))},
              {"Holidays", oldCategoryFile(static_cast<std::int16_t>(c.cards), cards)}});
    SystemFileSystem files;
    ZoneClock clock(c.zone, c.utc[0], c.utc[1], c.utc[2], c.utc[3], c.utc[4], c.utc[5]);
    test::ScriptedKeyboard keyboard({"P"});

    test::RunOutcome outcome =
        test::runInProcess(files, clock, keyboard, Direction::kUpgrade, {c.backdate});
    ASSERT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
    EXPECT_EQ(codesOf(dir, {"cat2.dat"}), c.codes);
    EXPECT_EQ(clock.secondsSlept(), c.secondsSlept);
  }
}

// A database as a run meets it: cat1.dat converted before (a stopped run, or door 1.4), with odd
// codes among its cards; cat2.dat and cat3.dat still old.
struct OddCodesCase {
  const char* what;
  const char* zone;
  std::vector<int> utc;        // the clock's first reading: year, month, day, hour, minute, second
  std::vector<double> before;  // the codes of cat1.dat
  bool backdate;
  // What cat2.dat's 3 and cat3.dat's 2 cards get; empty when the run refuses before the question.
  std::vector<double> codes;
  std::size_t passedOver;  // the cards the run names as passed over
};

// Reads every code of every file after the run and checks each one: distinct across the
// database, rising within each file, above every code already there that is not more than a day
// after the clock, and with --backdate never after the clock. A clock behind the files refuses
// --backdate before the question, with no file changed.
TEST(CardStamps, OddCodesInTheDatabaseNeverHideTheOthersOrDateCardsAfterTheClock) {
  const OddCodesCase cases[] = {
      {"one card of 1999 among a stopped run's codes, backdated",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {261212140502, 261212140503, 991231235959, 261212140504, 261212140505, 261212140506},
       true,
       {261212140507, 261212140508, 261212140509, 261212140510, 261212140511},
       1},
      {"one card of 1999 among codes ahead of the clock: the codes go on from the others",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {261212150000, 991231235959, 261212150001},
       false,
       {261212150002, 261212150003, 261212150004, 261212150005, 261212150006},
       1},
      {"a card of 1999 alone, backdated: counted back from the key",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {991231235959},
       true,
       {261212140505, 261212140506, 261212140507, 261212140508, 261212140509},
       1},
      {"codes equal to the clock, backdated: the cards wait for theirs",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {261212140508, 261212140509},
       true,
       {261212140510, 261212140511, 261212140512, 261212140513, 261212140514},
       0},
      {"a stopped run's codes 3 hours ahead of the clock",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {261212170500, 261212170501},
       false,
       {261212170502, 261212170503, 261212170504, 261212170505, 261212170506},
       0},
      {"the same, backdated: refused",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {261212170500, 261212170501},
       true,
       {},
       0},
      {"a clock 3 days behind, backdated: the codes are beyond belief, passed over and named",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {261215140500},
       true,
       {261212140505, 261212140506, 261212140507, 261212140508, 261212140509},
       1},
      {"a clock 3 days behind: the same, a second per card",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {261215140500},
       false,
       {261212140510, 261212140511, 261212140512, 261212140513, 261212140514},
       1},
      {"a clock a day behind, to the second: still believed, backdated: refused",
       "UTC",
       {2026, 12, 12, 14, 5, 9},
       {261213140509},
       true,
       {},
       0},
      {"stopped at 02:40 summer time, run again at 02:10 winter time",
       "Europe/Berlin",
       {2026, 10, 25, 1, 10, 0},  // 02:10:00 winter time, 30 minutes after 02:40 summer time
       {261025023958, 261025023959, 261025024000},
       false,
       {261025024001, 261025024002, 261025024003, 261025024004, 261025024005},
       0},
      {"the same, backdated: refused",
       "Europe/Berlin",
       {2026, 10, 25, 1, 10, 0},
       {261025023958, 261025023959, 261025024000},
       true,
       {},
       0},
  };
  for (const OddCodesCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::WorkingDirectory cwd(dir.path());
    test::writeDoorDatabase(
        dir,
        {{"Birthday", test::convertedCategoryFile(cardsWithCodes(c.before))},
         {"Holidays", oldCategoryFile(3, {oldCard(1, "h1"), oldCard(1, "h2"), oldCard(1, "h3")})},
         {"Thank You", oldCategoryFile(2, {oldCard(0, "x"), oldCard(1, "t1"), oldCard(1, "t2")})}});
    const test::DirectoryState before = test::readDirectoryState(dir.path());
    SystemFileSystem files;
    ZoneClock clock(c.zone, c.utc[0], c.utc[1], c.utc[2], c.utc[3], c.utc[4], c.utc[5]);
    test::ScriptedKeyboard keyboard({"P"});

    test::RunOutcome outcome =
        test::runInProcess(files, clock, keyboard, Direction::kUpgrade, {c.backdate});
    EXPECT_EQ(outcome.notes.size(), c.passedOver);
    for (const std::string& note : outcome.notes) {
      EXPECT_TRUE(note.starts_with("cat1.dat: card ")) << note;
      bool named = false;
      for (double code : c.before) {
        named = named ||
                note.find(") has the date code " + std::to_string(static_cast<long long>(code))) !=
                    std::string::npos;
      }
      EXPECT_TRUE(named) << note;
      EXPECT_NE(note.find("more than a day after this machine's clock (2026-"), std::string::npos)
          << note;
    }
    if (c.codes.empty()) {
      EXPECT_FALSE(outcome.end) << "refused before the question";
      EXPECT_EQ(keyboard.waits(), 0);
      EXPECT_NE(outcome.error.find("after this machine's clock"), std::string::npos)
          << outcome.error;
      EXPECT_NE(outcome.error.find("run without --backdate"), std::string::npos) << outcome.error;
      EXPECT_EQ(test::differences(before, test::readDirectoryState(dir.path())), "");
      continue;
    }
    ASSERT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;
    const std::vector<double> added = codesOf(dir, {"cat2.dat", "cat3.dat"});
    EXPECT_EQ(added, c.codes);
    EXPECT_EQ(codesOf(dir, {"cat1.dat"}), c.before) << "the converted file is as it was";

    // Code by code, whatever the expected list says.
    ZoneClock after(c.zone, c.utc[0], c.utc[1], c.utc[2], c.utc[3], c.utc[4], c.utc[5]);
    after.moveBy(clock.secondsSlept());
    const ClockReading end = after.now();
    const DateCodeParts clockAtEnd = clockDateTime(end.dateText, end.timeText);
    const ClockReading start =
        ZoneClock(c.zone, c.utc[0], c.utc[1], c.utc[2], c.utc[3], c.utc[4], c.utc[5]).now();
    const DateCodeParts clockAtStart = clockDateTime(start.dateText, start.timeText);
    std::vector<double> all = c.before;
    for (const char* name : {"cat2.dat", "cat3.dat"}) {
      const std::vector<double> codes = codesOf(dir, {name});
      for (std::size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(std::string(name) + " card " + std::to_string(i + 1));
        const std::optional<DateCodeParts> parts = readDateCode(codes[i]);
        ASSERT_TRUE(parts);
        EXPECT_EQ(std::count(all.begin(), all.end(), codes[i]), 0) << "distinct: " << codes[i];
        if (i > 0) {
          EXPECT_LT(codes[i - 1], codes[i]) << "rising within the file";
        }
        for (double earlier : c.before) {
          const std::optional<DateCodeParts> was = readDateCode(earlier);
          if (secondsBetween(clockAtStart, *was) > 24 * 60 * 60) continue;
          EXPECT_LT(earlier, codes[i]) << "above every believable code already there";
        }
        if (c.backdate) {
          EXPECT_LE(codes[i], makeDateCode(clockAtEnd)) << "never after the clock";
        }
        all.push_back(codes[i]);
      }
    }
  }
}

// The key that answers the question, pressed `seconds` later than the question was asked.
class KeyAfterAWhile : public Keyboard {
 public:
  KeyAfterAWhile(ZoneClock& clock, std::int64_t seconds) : clock_(clock), seconds_(seconds) {}
  std::optional<std::string> waitKey() override {
    if (pressed_) return std::nullopt;
    pressed_ = true;
    clock_.moveBy(seconds_);
    return "P";
  }

 private:
  ZoneClock& clock_;
  std::int64_t seconds_;
  bool pressed_ = false;
};

// Before the question the clock was ahead of the files' codes; while it waited the autumn change
// set the clock back, and when P is pressed it is behind them. --backdate is refused then too,
// before any file is written.
TEST(CardStamps, ABackdatedRunAsksTheClockAgainWhenTheKeyIsPressed) {
  test::TempDir dir;
  test::WorkingDirectory cwd(dir.path());
  test::writeDoorDatabase(
      dir, {{"Birthday", test::convertedCategoryFile(cardsWithCodes({261025025000}))},
            {"Holidays", oldCategoryFile(2, {oldCard(1, "h1"), oldCard(1, "h2")})}});
  const test::DirectoryState before = test::readDirectoryState(dir.path());
  SystemFileSystem files;
  ZoneClock clock("Europe/Berlin", 2026, 10, 25, 0, 59, 50);  // 02:59:50 summer time
  KeyAfterAWhile keyboard(clock, 20);                         // 02:00:10 winter time

  test::RunOutcome outcome =
      test::runInProcess(files, clock, keyboard, Direction::kUpgrade, {true});
  EXPECT_FALSE(outcome.end);
  EXPECT_NE(outcome.error.find("cat1.dat holds the date code 261025025000 (2026-10-25 02:50:00), "
                               "after this machine's clock, which reads 2026-10-25 02:00:10"),
            std::string::npos)
      << outcome.error;
  EXPECT_EQ(test::differences(before, test::readDirectoryState(dir.path())), "");
}

// A run stopped in its pass leaves converted categories behind; with the clock set back meanwhile,
// a backdated run is refused, and a run that finishes the job still gives codes above theirs.
TEST(CardStamps, ABackdatedRunAfterAnInterruptedOneComesAfterItsCodes) {
  test::TempDir dir;
  test::WorkingDirectory cwd(dir.path());
  auto three = [](const char* prefix) {
    return oldCategoryFile(
        3, {oldCard(1, std::string(prefix) + "1"), oldCard(1, std::string(prefix) + "2"),
            oldCard(1, std::string(prefix) + "3")});
  };
  test::writeDoorDatabase(
      dir, {{"Birthday", three("a")}, {"Holidays", three("b")}, {"Thank You", three("c")}});
  SystemFileSystem files;
  test::ScriptedKeyboard keyboard({"P"});
  ZoneClock clock("UTC", 2026, 12, 12, 14, 5, 9);
  clock.interruptAtWait(5);  // the second card of cat2.dat

  test::RunOutcome stopped = test::runInProcess(files, clock, keyboard);
  ASSERT_TRUE(stopped.inThePass) << stopped.error;
  ASSERT_TRUE(stopped.byASignal);
  EXPECT_EQ(codesOf(dir, {"cat1.dat"}),
            (std::vector<double>{261212140510, 261212140511, 261212140512}));

  clock.interruptAtWait(0);
  clock.moveBy(-60);  // the clock corrected by hand: now 14:04:13
  // Backdated, the codes could not come after the stopped run's without lying after the clock:
  // refused before the question, nothing changed.
  const test::DirectoryState stoppedState = test::readDirectoryState(dir.path());
  test::ScriptedKeyboard backdated({"P"});
  test::RunOutcome refused =
      test::runInProcess(files, clock, backdated, Direction::kUpgrade, {true});
  EXPECT_FALSE(refused.end);
  EXPECT_NE(refused.error.find("261212140512"), std::string::npos) << refused.error;
  EXPECT_EQ(backdated.waits(), 0);
  EXPECT_EQ(test::differences(stoppedState, test::readDirectoryState(dir.path())), "");

  // Without --backdate the codes go on one second apart from the stopped run's.
  test::ScriptedKeyboard again({"P"});
  test::RunOutcome finished = test::runInProcess(files, clock, again);
  ASSERT_EQ(finished.end, RunEnd::kCompleted) << finished.error;
  EXPECT_EQ(
      codesOf(dir, {"cat1.dat", "cat2.dat", "cat3.dat"}),
      (std::vector<double>{261212140510, 261212140511, 261212140512, 261212140513, 261212140514,
                           261212140515, 261212140516, 261212140517, 261212140518}));
}

}  // namespace
}  // namespace grt
