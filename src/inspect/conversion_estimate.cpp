/*
 * Builds the one-line estimate of a conversion from the active card count at one second a card. It
 * then adds either the --backdate alternative or, when the newest converted date code lies after
 * the clock, how far ahead the new codes will start.
 */
#include "inspect/conversion_estimate.h"

#include <cstdio>

#include "text/message_text.h"

namespace grt {

namespace {

std::string durationText(std::int64_t seconds) {
  if (seconds == 0) return "under a second";
  if (seconds < 60) return "about " + groupedCountOf(seconds, "second");
  // Rounded to the nearest minute: 89 seconds gives (89 + 30) / 60 = 1 minute, and 90 gives 2.
  std::int64_t minutes = (seconds + 30) / 60;
  if (minutes < 60) return "about " + groupedCountOf(minutes, "minute");
  // Hours and leftover minutes: 3,700 seconds is 62 minutes, so about 1 hour and 2 minutes.
  std::string text = "about " + groupedCountOf(minutes / 60, "hour");
  if (minutes % 60 != 0) text += " and " + groupedCountOf(minutes % 60, "minute");
  return text;
}

}  // namespace

std::string conversionEstimateLine(std::int64_t activeCards, int categories,
                                   const DatabaseCodes& codes, const DateCodeParts& clock) {
  constexpr std::int64_t kSecondsPerCard = 1;
  std::string line = groupedCountOf(activeCards, "active card") + " in " +
                     groupedCountOf(categories, "category", "categories") + ": converting " +
                     (activeCards == 1 ? "it" : "them") + " takes " +
                     durationText(activeCards * kSecondsPerCard);
  if (activeCards == 0) return line;
  // With no known code, or one not after the clock, there is nothing ahead to warn of.
  if (!codes.highest || !(clock < *codes.highest)) {
    return line + ", or with --backdate about as long as copying the files";
  }
  const std::string ahead = durationText(secondsBetween(clock, *codes.highest));
  char code[32];
  std::snprintf(code, sizeof code, "%.0f", makeDateCode(*codes.highest));
  return line + "; the newest date code in the converted files, " + code + " (" +
         momentText(*codes.highest) + ") in " + codes.highestFile + ", lies " + ahead +
         " after this machine's clock (" + momentText(clock) + "): the new codes will start " +
         ahead +
         " ahead of the clock, one second apart, and --backdate is refused until the "
         "clock is set right";
}

}  // namespace grt
