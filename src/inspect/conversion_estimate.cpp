#include "inspect/conversion_estimate.h"

#include "text/message_text.h"

namespace grt {

namespace {

std::string durationText(std::int64_t seconds) {
  if (seconds == 0) return "under a second";
  if (seconds < 60) return "about " + groupedCountOf(seconds, "second");
  std::int64_t minutes = (seconds + 30) / 60;
  if (minutes < 60) return "about " + groupedCountOf(minutes, "minute");
  std::string text = "about " + groupedCountOf(minutes / 60, "hour");
  if (minutes % 60 != 0) text += " and " + groupedCountOf(minutes % 60, "minute");
  return text;
}

}  // namespace

std::string conversionEstimateLine(std::int64_t activeCards, int categories) {
  constexpr std::int64_t kSecondsPerCard = 1;
  return groupedCountOf(activeCards, "active card") + " in " +
         groupedCountOf(categories, "category", "categories") + ": converting " +
         (activeCards == 1 ? "it" : "them") + " takes " +
         durationText(activeCards * kSecondsPerCard) +
         (activeCards == 0 ? "" : ", or with --backdate about as long as copying the files");
}

}  // namespace grt
