#pragma once

// What grtbook-inspect shows of a category file: the layout the scan recognises in it (or why the
// scan would refuse it), its header count and its cards, either summed up in one line or listed
// one line per record. Nothing is ever written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cards/date_code.h"
#include "cards/highest_date_code.h"
#include "platform/files.h"

namespace grt {

// A database of thousands of cards must fit a screen: a file is summed up in one line unless
// every record is asked for.
enum class InspectionDetail { kSummary, kEveryRecord };

struct Inspection {
  bool valid = false;  // the scan would accept the file as it is
  // The header's count, for a valid file in the old layout: the cards a conversion would stamp.
  std::optional<std::int32_t> oldActiveCount;
  // Active cards of a valid file behind the `countedCards` its header counts: the door does not
  // show them and no conversion carries them.
  std::int32_t uncountedCards = 0;
  std::int32_t countedCards = 0;
  std::vector<std::string> lines;  // the report, without line ends; one line for a summary
  // The date codes of a valid file in the new layout, weighed as a conversion weighs them: the
  // highest believed one, and the cards whose codes lie more than a day after the clock.
  DatabaseCodes codes;
};

// Reports on one file. A summary is "NAME: LAYOUT, header count N, C cards (A active)", LAYOUT
// "old layout", "converted layout" (exactly as grtbook-upgrade writes it) or "door 1.4 layout"
// (the same layout as the door has changed it since: records it made inactive, which are named,
// or a header text of its own), with the scan's reason in place of the layout for a file it
// refuses ("NAME: invalid: REASON; header count ..."), its records read as 602-byte ones when it
// is whole records of that length only and its header's date code is zero, else as 594-byte
// ones, and only the reason for one that cannot be read. A file in the new layout names the cards
// whose codes lie more than a day after `clock`, which a conversion passes over. Listing every
// record, card text goes through the code page 437 translation, in UTF-8 or in the ASCII fallback;
// no line ever holds a control byte.
Inspection inspectCategoryFile(FileSystem& files, const std::string& fileName, bool utf8,
                               InspectionDetail detail, const DateCodeParts& clock);

}  // namespace grt
