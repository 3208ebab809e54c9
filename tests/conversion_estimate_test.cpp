/*
 * Checks the single line that estimates how long a conversion takes. The expected lines count one
 * second per active card. They switch to minutes at 60 seconds and to hours and minutes at 60
 * minutes, round to the nearest minute with a half rounding up, group thousands with commas, and
 * use the singular for one card or category.
 */
#include "inspect/conversion_estimate.h"

#include <gtest/gtest.h>

namespace grt {
namespace {

// At one second a card, 3569 cards make 59.48 minutes, shown as 59. 3570 make 59.5, which rounds
// up to 60 and so reads as 1 hour. 3630 make 60.5, rounded to 61, hence 1 hour and 1 minute. Zero
// cards read as under a second.
TEST(ConversionEstimateTest, GivesCardsCategoriesAndTimeInUnitsThatFitTheTotal) {
  struct Case {
    std::int64_t cards;
    int categories;
    std::string line;
  };
  const Case cases[] = {
      {0, 1, "0 active cards in 1 category: converting them takes under a second"},
      {1, 1,
       "1 active card in 1 category: converting it takes about 1 second, or with --backdate about "
       "as long as copying the files"},
      {59, 2,
       "59 active cards in 2 categories: converting them takes about 59 seconds, or with "
       "--backdate about as long as copying the files"},
      {60, 2,
       "60 active cards in 2 categories: converting them takes about 1 minute, or with --backdate "
       "about as long as copying the files"},
      {89, 2,
       "89 active cards in 2 categories: converting them takes about 1 minute, or with --backdate "
       "about as long as copying the files"},
      {90, 2,
       "90 active cards in 2 categories: converting them takes about 2 minutes, or with --backdate "
       "about as long as copying the files"},
      {1234, 12,
       "1,234 active cards in 12 categories: converting them takes about 21 minutes, or with "
       "--backdate about as long as copying the files"},
      {3569, 3,
       "3,569 active cards in 3 categories: converting them takes about 59 minutes, or with "
       "--backdate about as long as copying the files"},
      {3570, 3,
       "3,570 active cards in 3 categories: converting them takes about 1 hour, or with --backdate "
       "about as long as copying the files"},
      {3629, 3,
       "3,629 active cards in 3 categories: converting them takes about 1 hour, or with --backdate "
       "about as long as copying the files"},
      {3630, 3,
       "3,630 active cards in 3 categories: converting them takes about 1 hour and 1 minute, or "
       "with --backdate about as long as copying the files"},
      {7290, 4,
       "7,290 active cards in 4 categories: converting them takes about 2 hours and 2 minutes, or "
       "with --backdate about as long as copying the files"},
      // The most thirty categories can hold.
      {30 * 32767, 30,
       "983,010 active cards in 30 categories: converting them takes about 273 hours and 4 "
       "minutes, or with --backdate about as long as copying the files"},
  };
  // Each case compares the whole line, so wording, plural forms and digit grouping must all match
  // exactly.
  for (const Case& c : cases) EXPECT_EQ(conversionEstimateLine(c.cards, c.categories), c.line);
}

}  // namespace
}  // namespace grt
