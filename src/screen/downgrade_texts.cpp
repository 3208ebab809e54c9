/*
 * Writes grtbook-downgrade's screens as plain Console lines, one function for each moment of the
 * run, with the counts worded by countOf and groupedCountOf so that a count of 1 takes the
 * singular noun.
 */
#include "screen/downgrade_texts.h"

#include "text/message_text.h"
#include "screen/screen_texts.h"

namespace grt {

void showDowngradeUsage(Console& console) { console.writeLine(kDowngradeUsageText); }

// With the largest counts the middle line is 77 characters ("To convert back: 32,767 cards in 30
// categories; their date codes are dropped."), and a count of 1 reads "1 card" or "1 category".
void showDowngradeQuestion(Console& console, std::int32_t cards, int categories) {
  console.writeLine(kDowngradeTitleText);
  // Short enough for 80 columns with the largest counts: 32,767 cards in 30 categories.
  console.writeLine("To convert back: " + groupedCountOf(cards, "card") + " in " +
                    countOf(categories, "category", "categories") +
                    "; their date codes are dropped.");
  console.writeLine(kDowngradeAdviceText);
  console.writeLine("");
  console.writeLine(kPromptText);
}

void showNothingToDowngrade(Console& console) { console.writeLine(kNothingToDowngradeText); }

void showSkippingOldLine(Console& console, const std::string& name) {
  console.write(kSkippingText);
  console.write(name);
  console.writeLine(kAlreadyOldText);
}

void showDowngradeCompletion(Console& console, int categories) {
  console.writeLine("");
  console.writeLine("Done: " + countOf(categories, "category", "categories") +
                    " converted back to the old layout.");
}

}  // namespace grt
