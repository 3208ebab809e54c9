// The codes of whole runs on the machine's own local time, in a time zone of the test's choosing:
// after the codes already in the database, and with --backdate up to the operator's key.

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "cards/card_records.h"
#include "cards/card_stamps.h"
#include "platform/errors.h"
#include "platform/posix/posix_clock.h"
#include "platform/signals.h"
#include "run/run_sequence.h"
#include "support/card_fixtures.h"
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
      {"the same, backdated: no code of the run can lie before the clock, so each waits",
       "Europe/Berlin",
       {2026, 10, 25, 1, 59, 57},
       {261025025958, 261025025959, 261025030000, 261025030001, 261025030002},
       3,
       true,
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

// A run stopped in its pass leaves converted categories behind; a backdated run that finishes the
// job, with the clock set back meanwhile, still gives codes above theirs.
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
  test::ScriptedKeyboard again({"P"});
  test::RunOutcome finished = test::runInProcess(files, clock, again, Direction::kUpgrade, {true});
  ASSERT_EQ(finished.end, RunEnd::kCompleted) << finished.error;
  EXPECT_EQ(
      codesOf(dir, {"cat1.dat", "cat2.dat", "cat3.dat"}),
      (std::vector<double>{261212140510, 261212140511, 261212140512, 261212140513, 261212140514,
                           261212140515, 261212140516, 261212140517, 261212140518}));
}

}  // namespace
}  // namespace grt
