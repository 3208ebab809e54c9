#include "cards/card_stamps.h"

#include <gtest/gtest.h>

#include <vector>

#include "run/run_sequence.h"
#include "support/card_fixtures.h"
#include "support/door_database.h"
#include "support/fake_clock.h"
#include "support/in_process_run.h"
#include "support/scripted_keyboard.h"
#include "support/system_files.h"
#include "support/temp_dir.h"

namespace grt {
namespace {

using test::oldCard;
using test::oldCategoryFile;

TEST(WaitForNextSecond, ReturnsTheFirstReadingOfTheNextSecond) {
  test::FakeClock clock{2026, 12, 12, 23, 59, 59};
  ClockReading reading = waitForNextSecond(clock);
  // Date and time come from one instant: the new day's date with the new day's time.
  EXPECT_EQ(reading.dateText, "12-13-2026");
  EXPECT_EQ(reading.timeText, "00:00:00");
}

// A clock that counts leap seconds (TZ=right/UTC) shows 23:59:60 for one second.
class LeapSecondClock : public Clock {
 public:
  ClockReading now() override { return readings_.at(next_++); }
  void sleepUntilNextSecond() override {}
  void sleepSeconds(std::int32_t) override {}

 private:
  std::vector<ClockReading> readings_{{"12-31-2016", "23:59:59"}, {"12-31-2016", "23:59:60"},
                                      {"12-31-2016", "23:59:60"}, {"01-01-2017", "00:00:00"},
                                      {"01-01-2017", "00:00:00"}, {"01-01-2017", "00:00:01"}};
  std::size_t next_ = 0;
};

TEST(CardStamps, ALeapSecondIsTakenForTheNextSecondAndTheCodesStillRise) {
  LeapSecondClock clock;
  CardStamps stamps(clock);
  std::vector<double> codes;
  for (int card = 0; card < 3; ++card) codes.push_back(stamps.next());
  EXPECT_EQ(codes, (std::vector<double>{170101000000, 170101000001, 170101000002}));
  for (double code : codes) EXPECT_TRUE(readDateCode(code).has_value()) << code;
}

struct ClockStepCase {
  const char* what;
  DateCodeParts start;  // the clock's first reading
  std::int64_t step;    // how far the clock moves during the third card's wait
  // Six cards; before the sixth a quarter of an hour passes without a card.
  std::vector<double> codes;
};

TEST(CardStamps, RiseWhateverTheClockDoesAndFollowItOnceItHasCaughtUp) {
  const ClockStepCase cases[] = {
      {"the clock runs on",
       {2026, 11, 1, 1, 59, 57},
       0,
       {261101015958, 261101015959, 261101020000, 261101020001, 261101020002, 261101021503}},
      {"the autumn change: back one hour",
       {2026, 11, 1, 1, 59, 57},
       -3600,
       {261101015958, 261101015959, 261101020000, 261101020001, 261101020002, 261101020003}},
      {"a clock set back ten minutes, then caught up",
       {2026, 11, 1, 1, 59, 57},
       -600,
       {261101015958, 261101015959, 261101020000, 261101020001, 261101020002, 261101020503}},
      {"a clock set forward an hour",
       {2026, 3, 8, 1, 59, 57},
       3600,
       {260308015958, 260308015959, 260308030000, 260308030001, 260308030002, 260308031503}},
      {"back one hour on New Year's Eve: the added second starts the new year",
       {2026, 12, 31, 23, 59, 57},
       -3600,
       {261231235958, 261231235959, 270101000000, 270101000001, 270101000002, 270101000003}},
  };
  for (const ClockStepCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeClock clock{c.start.year, c.start.month,  c.start.day,
                          c.start.hour, c.start.minute, c.start.second};
    clock.stepAfter(3, c.step);
    CardStamps stamps(clock);
    std::vector<double> codes;
    for (int card = 1; card <= 6; ++card) {
      if (card == 6) clock.sleepSeconds(15 * 60);
      codes.push_back(stamps.next());
    }
    EXPECT_EQ(codes, c.codes);
    // One wait for the clock's next second per card: the pass keeps its pace.
    EXPECT_EQ(clock.secondsSlept(), 5 + 15 * 60 + 1);
  }
}

// The codes rise through the whole pass, not only within a category: the clock goes back an hour
// in the middle of the second category.
TEST(CardStamps, RiseAcrossTheCategoriesOfARun) {
  test::TempDir dir;
  test::WorkingDirectory cwd(dir.path());
  test::writeDoorDatabase(
      dir, {{"Birthday", oldCategoryFile(2, {oldCard(1, "a"), oldCard(0, "x"), oldCard(1, "b")})},
            {"Holidays", oldCategoryFile(3, {oldCard(1, "c"), oldCard(1, "d"), oldCard(1, "e")})},
            {"Thank You", oldCategoryFile(2, {oldCard(1, "f"), oldCard(1, "g")})}});
  SystemFileSystem files;
  test::FakeClock clock{2026, 11, 1, 1, 59, 56};
  clock.stepAfter(4, -3600);
  test::ScriptedKeyboard keyboard({"P"});

  test::RunOutcome outcome = test::runInProcess(files, clock, keyboard);
  ASSERT_EQ(outcome.end, RunEnd::kCompleted) << outcome.error;

  std::vector<double> codes;
  for (const char* name : {"cat1.dat", "cat2.dat", "cat3.dat"}) {
    std::vector<NewCardRecord> records = test::newRecords(dir.readBytes(name));
    for (std::size_t r = 1; r < records.size(); ++r) codes.push_back(records[r].dateCode);
  }
  EXPECT_EQ(codes, (std::vector<double>{261101015957, 261101015958, 261101015959, 261101020000,
                                        261101020001, 261101020002, 261101020003}));
}

TEST(CardStamps, SayHowLongTheCardsStillToComeWillWait) {
  test::FakeClock clock{2026, 12, 12, 14, 5, 9};
  CardStamps paced(clock);
  EXPECT_EQ(paced.secondsToWait(100), 100);

  CardStamps backdated(clock, DateCodeParts{2026, 12, 12, 14, 5, 7});
  backdated.backdate(4);  // 14:05:08 and 14:05:09 at once, then two that wait
  EXPECT_EQ(backdated.secondsToWait(4), 2);
  EXPECT_EQ(backdated.next(), 261212140508);
  EXPECT_EQ(backdated.secondsToWait(3), 2);
  EXPECT_EQ(backdated.next(), 261212140509);
  EXPECT_EQ(backdated.secondsToWait(1), 1);
  EXPECT_EQ(clock.secondsSlept(), 0);
}

}  // namespace
}  // namespace grt
