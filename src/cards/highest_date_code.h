#pragma once

// The latest date code a database already holds, so that a run's codes can come after it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cards/category_scan.h"
#include "cards/date_code.h"

namespace grt {

// How far after the clock a code may lie and still be believed: a day, for a clock that was
// wrong or stood in another time zone. A code further ahead is from another century (the code
// keeps two digits of the year: a card of 1999 reads as 2099) or from a clock that was far wrong,
// and following it would date every card of the run there.
constexpr std::int64_t kFurthestBelieved = 24 * 60 * 60;  // seconds after the clock

// True when a code `code` lies more than kFurthestBelieved after `clock`.
bool beyondBelief(const DateCodeParts& code, const DateCodeParts& clock);

// One card whose code is not believed: which file, which card, and the code.
struct PassedOverCode {
  std::string fileName;
  std::int64_t card = 0;  // counted from 1; the card stands in record card + 1
  double code = 0;
};

struct DatabaseCodes {
  // The highest believed code, and the file that holds it; nullopt when no card holds one.
  std::optional<DateCodeParts> highest;
  std::string highestFile;
  // Every code more than a day after the clock, in file and card order: passed over one by one,
  // each named, so that one odd card never hides the others' codes.
  std::vector<PassedOverCode> passedOver;
};

// Weighs one card's code: passed over when beyond belief, else kept when it is the highest so far.
// Codes that are no date are passed over without a word: the scan has judged them.
void weighCode(DatabaseCodes& codes, const std::string& fileName, std::int64_t card, double code,
               const DateCodeParts& clock);

// The codes among the active cards of the categories the scan found in the new layout (a run
// stopped earlier, files door 1.4 wrote), compared as the door sorts them, as numbers, with
// `clock` the clock's reading now.
DatabaseCodes highestDateCode(const ScanResult& scan, const DateCodeParts& clock);

// "cat1.dat: card 2 (record 3) has the date code 991231235959 (2099-12-31 23:59:59), more than a
// day after this machine's clock (2026-12-12 14:05:09): the new codes do not follow it"
std::string passedOverText(const PassedOverCode& passed, const DateCodeParts& clock);

// A moment as "2026-12-12 14:05:09".
std::string momentText(const DateCodeParts& moment);

}  // namespace grt
