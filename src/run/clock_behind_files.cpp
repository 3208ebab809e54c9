/*
 * Reports database date codes that lie ahead of the clock. refuseBackdateBehindFiles throws a
 * refusal when --backdate meets a clock earlier than the highest believed code, and
 * passedOverNotes builds capped lines about passed-over cards for the caller to print.
 */
#include "run/clock_behind_files.h"

#include <cstdio>
#include <stdexcept>

#include "text/message_text.h"

namespace grt {

namespace {

// At most this many passed-over cards get a line each; the rest share one summary line.
constexpr std::size_t kPassedOverNamed = 10;

std::string codeDigits(const DateCodeParts& moment) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.0f", makeDateCode(moment));
  return digits;
}

}  // namespace

void refuseBackdateBehindFiles(const DatabaseCodes& codes, const DateCodeParts& clock) {
  // A clock equal to the highest code is not refused; only a clock strictly earlier is.
  if (!codes.highest || !(clock < *codes.highest)) return;
  const std::string code = codeDigits(*codes.highest);
  throw std::runtime_error(
      codes.highestFile + " holds the date code " + code + " (" + momentText(*codes.highest) +
      "), after this machine's clock, which reads " + momentText(clock) +
      ": with --backdate the new cards would be dated after the clock; no file was changed\n"
      "set the clock right and run again, or run without --backdate: the new codes then go on "
      "one second apart from " +
      code);
}

std::vector<std::string> passedOverNotes(const DatabaseCodes& codes, const DateCodeParts& clock) {
  std::vector<std::string> notes;
  for (const PassedOverCode& passed : codes.passedOver) {
    // With 13 passed-over codes, ten lines name cards, the eleventh counts the other 3, and the
    // loop stops.
    if (notes.size() == kPassedOverNamed) {
      notes.push_back("and " +
                      groupedCountOf(static_cast<std::int64_t>(codes.passedOver.size()) -
                                         static_cast<std::int64_t>(kPassedOverNamed),
                                     "more card") +
                      " dated more than a day after the clock (grtbook-inspect lists them)");
      break;
    }
    notes.push_back(passedOverText(passed, clock));
  }
  return notes;
}

}  // namespace grt
