/*
 * Tests date codes, doubles whose digits spell YYMMDDhhmmss. makeDateCode builds one, readDateCode
 * splits a code into DateCodeParts or refuses it, and describeDateCode shows it as text.
 * oneSecondLater, secondsLater and secondsBetween count on the calendar. The cases pin leap years,
 * the century rule and the two-digit year.
 */
#include "cards/date_code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

namespace grt {
namespace {

TEST(MakeDateCode, IsYYMMDDhhmmssAsAWholeNumber) {
  struct Case {
    const char* date;
    const char* time;
    double code;
  };
  // Dates come as month-day-year: 03-10-1990 at 14:05:09 gives 90 03 10 14 05 09, so 900310140509.
  // For 2000 the year is 00, so 01-05-2000 09:30:00 loses its leading zeros and becomes 105093000.
  for (const Case& c :
       {Case{"03-10-1990", "14:05:09", 900310140509.0}, Case{"01-05-2000", "09:30:00", 105093000.0},
        Case{"12-31-1999", "23:59:59", 991231235959.0},
        Case{"12-13-2026", "00:00:00", 261213000000.0},
        // A leap second, as a clock that counts them shows it, is the next day's first second:
        // no code ends in 60.
        Case{"12-31-2016", "23:59:60", 170101000000.0},
        Case{"06-30-2015", "23:59:60", 150701000000.0}}) {
    EXPECT_EQ(makeDateCode(clockDateTime(c.date, c.time)), c.code) << c.date << " " << c.time;
  }
}

// A tuple makes a failed comparison print all six fields.
auto asTuple(const DateCodeParts& p) {
  return std::make_tuple(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

TEST(OneSecondLater, CarriesIntoEachPartAsTheCalendarDoes) {
  struct Case {
    DateCodeParts moment;
    DateCodeParts later;
  };
  const Case cases[] = {
      {{2026, 11, 1, 1, 59, 58}, {2026, 11, 1, 1, 59, 59}},
      {{2026, 11, 1, 1, 59, 59}, {2026, 11, 1, 2, 0, 0}},
      {{2026, 12, 12, 23, 59, 59}, {2026, 12, 13, 0, 0, 0}},
      {{2026, 4, 30, 23, 59, 59}, {2026, 5, 1, 0, 0, 0}},
      {{2026, 2, 28, 23, 59, 59}, {2026, 3, 1, 0, 0, 0}},
      {{2028, 2, 28, 23, 59, 59}, {2028, 2, 29, 0, 0, 0}},  // a leap year
      {{2100, 2, 28, 23, 59, 59}, {2100, 3, 1, 0, 0, 0}},   // a century that is not one
      {{2026, 12, 31, 23, 59, 59}, {2027, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    DateCodeParts later = oneSecondLater(c.moment);
    EXPECT_EQ(asTuple(later), asTuple(c.later)) << makeDateCode(c.moment);
    // Each carried result must also read back as a valid code.
    EXPECT_TRUE(readDateCode(makeDateCode(later)).has_value()) << makeDateCode(later);
  }
}

// The code keeps two digits of the year, so 2100 comes out below 2099, as 2000 did below 1999.
// Counting on the calendar: every day 24 hours, whatever the clock did in it.
TEST(SecondsLater, CountsOnTheCalendarBothWays) {
  struct Case {
    DateCodeParts from;
    std::int64_t seconds;
    DateCodeParts to;
  };
  const Case cases[] = {
      {{2026, 12, 13, 0, 0, 20}, -21, {2026, 12, 12, 23, 59, 59}},
      {{2027, 1, 1, 0, 0, 0}, -1, {2026, 12, 31, 23, 59, 59}},
      {{2028, 3, 1, 0, 0, 5}, -86400, {2028, 2, 29, 0, 0, 5}},
      {{2026, 10, 25, 2, 0, 1}, -3600, {2026, 10, 25, 1, 0, 1}},  // no hour repeated or skipped
      {{2026, 12, 31, 23, 59, 59}, 1, {2027, 1, 1, 0, 0, 0}},
      {{2026, 2, 28, 12, 0, 0}, 11 * 86400, {2026, 3, 11, 12, 0, 0}},
  };
  for (const Case& c : cases) {
    // Each case runs both ways: secondsLater must reach `to`, and secondsBetween must give back
    // the same signed count. From 2028-03-01 00:00:05, minus 86400 seconds lands on 29 February,
    // as 2028 is a leap year.
    EXPECT_EQ(secondsLater(c.from, c.seconds), c.to) << c.seconds;
    EXPECT_EQ(secondsBetween(c.from, c.to), c.seconds);
  }
}

TEST(MakeDateCode, KeepsOnlyTheYearsLastTwoDigits) {
  // One second after 2099-12-31 23:59:59 is 2100-01-01 00:00:00, whose digits 00 01 01 00 00 00
  // make 101000000.
  EXPECT_EQ(makeDateCode(oneSecondLater({2099, 12, 31, 23, 59, 59})), 101000000.0);
}

TEST(ReadDateCodeTest, SplitsARealDateAndTimeIntoItsParts) {
  struct Case {
    double code;
    DateCodeParts parts;
  };
  // Two year digits read as 20YY: 99 gives 2099, not 1999, and 229000000 is 00 02 29, 29 February
  // 2000.
  const Case cases[] = {
      {261212140510, {2026, 12, 12, 14, 5, 10}},
      {105093000, {2000, 1, 5, 9, 30, 0}},  // the year 00 leaves no leading digits
      {991231235959, {2099, 12, 31, 23, 59, 59}},
      {240229000000, {2024, 2, 29, 0, 0, 0}},
      {229000000, {2000, 2, 29, 0, 0, 0}},  // 2000 is a leap year
      {260430120000, {2026, 4, 30, 12, 0, 0}},
  };
  for (const Case& c : cases) {
    std::optional<DateCodeParts> parts = readDateCode(c.code);
    ASSERT_TRUE(parts.has_value()) << c.code;
    EXPECT_EQ(asTuple(*parts), asTuple(c.parts)) << c.code;
  }
}

TEST(ReadDateCodeTest, RefusesWhatIsNoDateAndTime) {
  // Besides impossible fields, anything that is not a whole non-negative number of at most twelve
  // digits is refused.
  const double cases[] = {
      250229000000,   // 29 February of a common year
      260431120000,   // 31 April
      261312140510,   // month 13
      261200140510,   // month 0
      261200000000,   // day 0
      261212240000,   // hour 24
      261212146000,   // minute 60
      261212140560,   // second 60
      0,              // the header's code
      1e12,           // thirteen digits
      -261212140510,  // negative
      261212140510.5,
      std::nan(""),
      std::numeric_limits<double>::infinity(),
  };
  for (double code : cases) EXPECT_FALSE(readDateCode(code).has_value()) << code;
}

TEST(DescribeDateCodeTest, ShowsValidCodesAsDatesAndOthersAsTheyAre) {
  struct Case {
    double code;
    std::string shown;
  };
  // Valid codes show zero-padded; others keep their number in full, without an exponent, with any
  // fraction, or as nan.
  const Case cases[] = {
      {261212140510, "2026-12-12 14:05:10"},
      {105093000, "2000-01-05 09:30:00"},
      {991231235959, "2099-12-31 23:59:59"},
      {240229000000, "2024-02-29 00:00:00"},
      {250229000000, "date code 250229000000 (not a valid date)"},
      {261312140510, "date code 261312140510 (not a valid date)"},
      {261200140510, "date code 261200140510 (not a valid date)"},
      {261212240000, "date code 261212240000 (not a valid date)"},
      {261212146000, "date code 261212146000 (not a valid date)"},
      {261212140560, "date code 261212140560 (not a valid date)"},
      {0, "date code 0 (not a valid date)"},
      {1e12, "date code 1000000000000 (not a valid date)"},
      {-261212140510, "date code -261212140510 (not a valid date)"},
      {1.5, "date code 1.5 (not a valid date)"},
      {std::nan(""), "date code nan (not a valid date)"},
  };
  for (const Case& c : cases) EXPECT_EQ(describeDateCode(c.code), c.shown) << c.shown;
}

}  // namespace
}  // namespace grt
