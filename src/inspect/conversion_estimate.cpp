#include "inspect/conversion_estimate.h"

namespace grt {

namespace {

std::string counted(std::int64_t n, const std::string& one, const std::string& many) {
  return withThousandsSeparators(n) + " " + (n == 1 ? one : many);
}

std::string durationText(std::int64_t seconds) {
  if (seconds == 0) return "under a second";
  if (seconds < 60) return "about " + counted(seconds, "second", "seconds");
  std::int64_t minutes = (seconds + 30) / 60;
  if (minutes < 60) return "about " + counted(minutes, "minute", "minutes");
  std::string text = "about " + counted(minutes / 60, "hour", "hours");
  if (minutes % 60 != 0) text += " and " + counted(minutes % 60, "minute", "minutes");
  return text;
}

}  // namespace

std::string withThousandsSeparators(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return n < 0 ? "-" + text : text;
}

std::string conversionEstimateLine(std::int64_t activeCards, int categories) {
  constexpr std::int64_t kSecondsPerCard = 1;
  return counted(activeCards, "active card", "active cards") + " in " +
         counted(categories, "category", "categories") + ": converting " +
         (activeCards == 1 ? "it" : "them") + " takes " +
         durationText(activeCards * kSecondsPerCard);
}

}  // namespace grt
