#include "cards/date_code.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

namespace grt {
namespace {

auto asTuple(const DateCodeParts& p) {
  return std::make_tuple(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

TEST(ReadDateCodeTest, SplitsARealDateAndTimeIntoItsParts) {
  struct Case {
    double code;
    DateCodeParts parts;
  };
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

}  // namespace
}  // namespace grt
